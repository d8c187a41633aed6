# Installs the build into a scratch prefix and checks that both programs
# arrive with their desktop entries, AppStream records and icons.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${installed}")
endif()
foreach(file
    bin/Varnok_Scale
    bin/Sorvel
    share/applications/varnok_scale.desktop
    share/applications/sorvel.desktop
    share/metainfo/varnok_scale.metainfo.xml
    share/metainfo/sorvel.metainfo.xml
    share/icons/hicolor/scalable/apps/varnok_scale.svg
    share/icons/hicolor/48x48/apps/varnok_scale.png
    share/icons/hicolor/48x48/apps/sorvel.png)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "cmake --install left out ${file}")
  endif()
endforeach()
file(READ ${PREFIX}/share/applications/varnok_scale.desktop entry)
if(NOT entry MATCHES "\nExec=Varnok_Scale %f\n")
  message(FATAL_ERROR "the installed entry does not pass the file on")
endif()
file(REMOVE_RECURSE ${PREFIX})
