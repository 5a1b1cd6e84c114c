# Installs the build into a fresh prefix and builds a small outside project
# against the installed reader package.
file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    string(JOIN " " command ${ARGN})
    message(FATAL_ERROR "${command} failed (${status}):\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}")

set(kit share/varnel/kit)
foreach(file bin/varnel bin/varnel-rom share/varnel/player/player.asm share/varnel/player/cart.asm share/varnel/player/clocks.asm
             ${kit}/tia-kit.xm ${kit}/SQUARE.xi ${kit}/POLY9.xi ${kit}/POLY4.xi ${kit}/R1813.xi ${kit}/POLY5.xi
             ${kit}/POLY5_4.xi ${kit}/R1813_POLY4.xi share/man/man1/varnel.1 share/man/man1/varnel-rom.1
             include/xmreader/xmreader.h)
  if(NOT EXISTS "${prefix}/${file}")
    message(FATAL_ERROR "${file} is not installed")
  endif()
endforeach()
run("${prefix}/bin/varnel" --version)
if(NOT out MATCHES "^varnel converter [0-9]+\\.[0-9]+\\.[0-9]+\n$")
  message(FATAL_ERROR "installed varnel --version printed: ${out}")
endif()

# varnel-rom runs from the prefix, with the installed player.
run("${prefix}/bin/varnel-rom" --help)
if(NOT out MATCHES "^Usage: varnel-rom")
  message(FATAL_ERROR "installed varnel-rom --help printed: ${out}")
endif()
find_program(ACME acme NO_CACHE)
if(ACME)
  file(MAKE_DIRECTORY "${WORK_DIR}/rom")
  execute_process(COMMAND "${prefix}/bin/varnel-rom" "${DEMO_SONG}" demo.bin WORKING_DIRECTORY "${WORK_DIR}/rom"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(SIZE "${WORK_DIR}/rom/demo.bin" size)
  if(NOT status EQUAL 0 OR NOT size EQUAL 4096)
    message(FATAL_ERROR "installed varnel-rom failed (${status}):\n${out}${err}")
  endif()
endif()

find_program(GROFF groff)
if(GROFF)
  foreach(page varnel varnel-rom)
    run(${GROFF} -t -man -ww -z "${prefix}/share/man/man1/${page}.1")
    if(NOT err STREQUAL "")
      message(FATAL_ERROR "the man page ${page}.1 has faults:\n${err}")
    endif()
  endforeach()
endif()

run(${CMAKE_COMMAND} -S "${CONSUMER}" -B "${WORK_DIR}/consumer" -G "${GENERATOR}"
    "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_CXX_COMPILER=${CXX}" "-DCMAKE_BUILD_TYPE=${CONFIG}"
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}"
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
run(${CMAKE_COMMAND} --build "${WORK_DIR}/consumer")
run("${WORK_DIR}/consumer/consumer")
if(NOT out STREQUAL "2 channels, 125 BPM\n")
  message(FATAL_ERROR "the consumer printed: ${out}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
