# The banners that README.md shows name the version that the build gives
# varnel, so that the examples read as the program prints.
file(STRINGS "${README}" banners REGEX "varnel converter ")
if(NOT banners)
  message(FATAL_ERROR "README.md shows no banner \"varnel converter ${VERSION}\"")
endif()
foreach(line IN LISTS banners)
  string(STRIP "${line}" banner)
  if(NOT banner STREQUAL "varnel converter ${VERSION}")
    message(FATAL_ERROR "README.md shows \"${banner}\"; varnel ${VERSION} prints \"varnel converter ${VERSION}\"")
  endif()
endforeach()
