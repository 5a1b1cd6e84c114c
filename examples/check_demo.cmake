# Checks the committed demo song: it is exactly what make_demo writes, it
# converts cleanly, fitting the budget, with every waveform in use, and the
# cartridge plays it as the tracker does.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

execute_process(COMMAND "${MAKE_DEMO}" "${WORK_DIR}/generated.xm" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make_demo failed: ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK_DIR}/generated.xm" "${DEMO_SONG}"
                RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "examples/demo.xm is not what make_demo writes; run make_demo examples/demo.xm and commit both")
endif()

execute_process(COMMAND "${VARNEL}" "${DEMO_SONG}" WORKING_DIRECTORY "${WORK_DIR}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT err STREQUAL "" OR out MATCHES "Replaced" OR NOT out MATCHES "\nSuccess, ")
  message(FATAL_ERROR "the demo song does not convert cleanly (status ${status}):\n${out}${err}")
endif()
file(READ "${WORK_DIR}/def.h" definitions)
set(expected "\tBPM = 125\n")
set(k 0)
foreach(symbol SQUARE POLY9 POLY4 R1813 POLY5 POLY5_4 R1813_POLY4)
  string(APPEND expected "\t${symbol} = ${k}\n")
  math(EXPR k "${k} + 1")
endforeach()
if(NOT definitions STREQUAL expected)
  message(FATAL_ERROR "the demo song should use all seven waveforms; def.h is:\n${definitions}")
endif()

execute_process(COMMAND "${VARNEL}" --check "${DEMO_SONG}" WORKING_DIRECTORY "${WORK_DIR}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "\nThe cartridge plays this song as the tracker does.\n$")
  message(FATAL_ERROR "the cartridge plays the demo song differently from the tracker (status ${status}):\n${out}${err}")
endif()
