# cmake --install puts the two libraries, the headers (the C ABI and the C++ face over
# it), pcbas.pc and pcbas-static.pc, the CMake package (find_package(pcbas), targets
# pcbas::pcbas and pcbas::pcbas_static) and the Python module under the prefix. The
# card file program is a component of its own (apps/CMakeLists.txt).
include(CMakePackageConfigHelpers)

install(TARGETS pcbas pcbas_shared EXPORT pcbasTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT Development
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# include/pcbas holds the installed headers and nothing else.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/pcbas DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# The installed libraries carry no debug information unless asked for
# (-DPCBAS_INSTALL_DEBUG_INFO=ON), whatever the build type.
if(NOT PCBAS_INSTALL_DEBUG_INFO AND CMAKE_STRIP)
  install(CODE "
    foreach(lib $<TARGET_FILE_NAME:pcbas> $<TARGET_FILE_NAME:pcbas_shared>)
      set(file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/\${lib}\")
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-debug \"\${file}\" RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR \"cannot strip \${file}\")
      endif()
    endforeach()")
endif()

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
# The Python module, pure Python over libpcbas.so: PYTHONPATH=<prefix>/lib/python3/site-packages.
set(PCBAS_PYTHON_DIR ${CMAKE_INSTALL_LIBDIR}/python3/site-packages CACHE STRING
    "Where the Python module is installed, under the prefix")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/python/pcbas DESTINATION ${PCBAS_PYTHON_DIR}
        PATTERN "__pycache__" EXCLUDE)

foreach(pc pcbas pcbas-static)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/${pc}.pc.in ${PROJECT_BINARY_DIR}/${pc}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
