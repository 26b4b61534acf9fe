# The application object (a library, so that its tests can drive it) and the executable nKDM.
if(TARGET nkdm_mainfram)
  add_library(nkdm_app STATIC ${CMAKE_CURRENT_SOURCE_DIR}/nKDM.cpp)
  target_include_directories(nkdm_app PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(nkdm_app PUBLIC nkdm_mainfram nkdm_dbupgrade)
  add_executable(nKDM ${CMAKE_CURRENT_SOURCE_DIR}/nKDMMain.cpp)
  target_link_libraries(nKDM PRIVATE nkdm_app Threads::Threads)
  set_target_properties(nKDM PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${NKDM_BIN_DIR}
                                        BUILD_RPATH "$ORIGIN")
  # The program folder is complete before the program is.
  foreach(dep HostAPI nkdm_data)
    if(TARGET ${dep})
      add_dependencies(nKDM ${dep})
    endif()
  endforeach()
endif()
