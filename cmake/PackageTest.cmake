# Driver of the korfit.package test (see tests/package/CMakeLists.txt).
function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
        string(REPLACE ";" " " command "${ARGN}")
        message(FATAL_ERROR "failed: ${command}\n${out}\n${err}")
    endif()
    message(STATUS "${out}")
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# find_package(korfit) and korfit::korfit
run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/cmake-consumer -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_C_COMPILER=${C_COMPILER}
    "-DCMAKE_C_FLAGS=${C_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/cmake-consumer)
run(${WORK_DIR}/cmake-consumer/consumer)

# pkg-config korform (which requires korfit)
if(PKG_CONFIG)
    file(GLOB_RECURSE pcFile ${prefix}/korfit.pc)
    get_filename_component(pcDir "${pcFile}" DIRECTORY)
    set(ENV{PKG_CONFIG_PATH} ${pcDir})
    execute_process(COMMAND ${PKG_CONFIG} --cflags --libs korform korfit OUTPUT_VARIABLE flags RESULT_VARIABLE result
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "pkg-config does not find korform and korfit in ${pcDir}")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    separate_arguments(cflags UNIX_COMMAND "${C_FLAGS} ${LINKER_FLAGS}")
    run(${C_COMPILER} -std=c99 ${cflags} ${CONSUMER_DIR}/main.c ${flags} -lm -o ${WORK_DIR}/pc-consumer)
    string(REGEX MATCH "-L([^ ;]+)" libFlag "${flags}")
    set(ENV{LD_LIBRARY_PATH} ${CMAKE_MATCH_1})
    run(${WORK_DIR}/pc-consumer)
endif()

# import korfit from the installed site directory (the module finds the
# libraries through its install rpath, with no library path set)
if(PYTHON)
    set(ENV{PYTHONPATH} ${prefix}/${PYTHON_SITE_DIR})
    unset(ENV{LD_LIBRARY_PATH})
    if(PYTHON_PRELOAD)
        set(ENV{LD_PRELOAD} "${PYTHON_PRELOAD}")
        set(ENV{ASAN_OPTIONS} "${PYTHON_ASAN_OPTIONS}")
    endif()
    run(${PYTHON} ${CONSUMER_DIR}/import_korfit.py ${prefix})
endif()
