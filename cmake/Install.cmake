# Installs the updater, the library with its header, a pkg-config file and
# a CMake package configuration; in the component "simulator", zorsim and
# its preload library, so that a program can be tried on virtual boards
# without a build tree.  (zorfw, zorinfo and zorctl install from their folders.)
include(CMakePackageConfigHelpers)

install(TARGETS zorsim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT simulator)
install(TARGETS zorsim_preload LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT simulator)

# What `make install` builds: the installed targets and nothing else.
add_custom_target(installed_programs)
add_dependencies(installed_programs vizovi zorbootstrap zorfw zorinfo zorctl zorsim zorsim_preload)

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

# The pkg-config file is written when it is installed, so that it names the
# prefix of that install (cmake --install --prefix) and not the configured one.
install(CODE "
  set(CMAKE_INSTALL_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
  set(CMAKE_INSTALL_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(PROJECT_VERSION \"${PROJECT_VERSION}\")
  configure_file(\"${PROJECT_SOURCE_DIR}/cmake/vizovi.pc.in\" \"${PROJECT_BINARY_DIR}/pkgconfig/vizovi.pc\" @ONLY)
  file(INSTALL \"${PROJECT_BINARY_DIR}/pkgconfig/vizovi.pc\"
    DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig\")
")
