# Installs the updater, the library with its header, a pkg-config file and
# a CMake package configuration.
include(CMakePackageConfigHelpers)

install(TARGETS vizovi EXPORT vizoviTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS zorbootstrap RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(EXPORT vizoviTargets NAMESPACE vizovi:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/vizovi)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/vizoviConfig.cmake.in
  ${PROJECT_BINARY_DIR}/vizoviConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/vizovi)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/vizoviConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/vizoviConfig.cmake ${PROJECT_BINARY_DIR}/vizoviConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/vizovi)

configure_file(${PROJECT_SOURCE_DIR}/cmake/vizovi.pc.in ${PROJECT_BINARY_DIR}/vizovi.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vizovi.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
