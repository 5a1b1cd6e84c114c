# Builds the demo song's cartridge images with varnel-rom, one per TV
# standard, when the ACME assembler is there; otherwise says how to get it.
find_program(ACME acme NO_CACHE)
if(NOT ACME)
  message(NOTICE "No cartridge images: the ACME assembler (acme) is not installed. "
                 "Install it (e.g. sudo apt-get install acme) and build the demo again.")
  return()
endif()
foreach(standard ntsc pal)
  set(option "")
  if(standard STREQUAL "pal")
    set(option "--pal")
  endif()
  execute_process(COMMAND "${VARNEL_ROM}" ${option} "${DEMO_SONG}" "demo-${standard}.bin"
                  WORKING_DIRECTORY "${OUTPUT_DIR}" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "varnel-rom failed for demo-${standard}.bin (status ${status}):\n${out}${err}")
  endif()
endforeach()
message(NOTICE "Cartridge images: ${OUTPUT_DIR}/demo-ntsc.bin and demo-pal.bin (play one with: stella demo-ntsc.bin)")
