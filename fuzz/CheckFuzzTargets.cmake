# Fails when the fit entry table (printed by NAMES) and the fuzz targets
# (TARGETS) list different entries.
execute_process(COMMAND ${NAMES} OUTPUT_VARIABLE names RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NAMES} failed: ${result}")
endif()
string(STRIP "${names}" names)
string(REPLACE "\n" ";" names "${names}")
list(SORT names)
set(targets ${TARGETS})
list(SORT targets)
if(NOT names STREQUAL targets)
    message(FATAL_ERROR "fit entries: ${names}\nfuzz targets: ${targets}\n"
                        "add each entry to KORFIT_FUZZ_ENTRIES in fuzz/CMakeLists.txt, with a seed corpus")
endif()
