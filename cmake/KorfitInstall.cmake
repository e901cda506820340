# Install rules: headers, the three libraries, a CMake package (korfit::korfit,
# korfit::korform, korfit::korrt) and the pkg-config files korfit.pc and
# korform.pc.
include(CMakePackageConfigHelpers)

set(KORFIT_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/korfit)

install(TARGETS korform korfit korrt
    EXPORT korfitTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/korfit DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/korform DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/runtime/include/korrt DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

install(EXPORT korfitTargets
    NAMESPACE korfit::
    DESTINATION ${KORFIT_CMAKE_DIR}
    FILE korfitTargets.cmake)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/korfitConfig.cmake.in
    ${PROJECT_BINARY_DIR}/korfitConfig.cmake
    INSTALL_DESTINATION ${KORFIT_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/korfitConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/korfitConfig.cmake ${PROJECT_BINARY_DIR}/korfitConfigVersion.cmake
    DESTINATION ${KORFIT_CMAKE_DIR})

# The pkg-config file finds the prefix relative to its own folder, so the
# installed tree can be moved.
file(RELATIVE_PATH KORFIT_PC_TO_PREFIX "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
string(REGEX REPLACE "/$" "" KORFIT_PC_TO_PREFIX "${KORFIT_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/korfit.pc.in ${PROJECT_BINARY_DIR}/korfit.pc @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/korform.pc.in ${PROJECT_BINARY_DIR}/korform.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/korfit.pc ${PROJECT_BINARY_DIR}/korform.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
