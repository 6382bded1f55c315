# cmake --install puts the two libraries, the C headers, pcbas.pc and the CMake package
# (find_package(pcbas), targets pcbas::pcbas and pcbas::pcbas_static) under the prefix.
include(CMakePackageConfigHelpers)

install(TARGETS pcbas pcbas_shared EXPORT pcbasTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT Development
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/pcbas/pcbas.h
              ${PROJECT_SOURCE_DIR}/include/pcbas/descriptor.h
              ${PROJECT_SOURCE_DIR}/include/pcbas/entries.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/pcbas)

set(PCBAS_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/pcbas)
install(EXPORT pcbasTargets NAMESPACE pcbas:: DESTINATION ${PCBAS_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/pcbasConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/pcbasConfig.cmake
                              INSTALL_DESTINATION ${PCBAS_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/pcbasConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/pcbasConfig.cmake ${PROJECT_BINARY_DIR}/pcbasConfigVersion.cmake
        DESTINATION ${PCBAS_CMAKE_DIR})

# pcbas.pc finds the prefix from where it lies, so an install under any --prefix works.
if(IS_ABSOLUTE ${CMAKE_INSTALL_LIBDIR})
  set(PCBAS_PC_PREFIX ${CMAKE_INSTALL_PREFIX})
else()
  file(RELATIVE_PATH PCBAS_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
  set(PCBAS_PC_PREFIX "\${pcfiledir}/${PCBAS_PC_TO_PREFIX}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/pcbas.pc.in ${PROJECT_BINARY_DIR}/pcbas.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/pcbas.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
