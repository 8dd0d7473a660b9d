# The real DLL from the host's side under Wine: export, raw layout, COM streams, the form.
rz_test(plugin_dll_test SOURCES DllTest_win32.cpp LIBS ole32 shlwapi user32 gdi32 GUI TIMEOUT 120)
add_dependencies(plugin_dll_test TarvelPlug_x64 QuickFontCache dsp_ippv2)
# The plug-in finds its run-time libraries beside the executable that loads it.
foreach(lib QuickFontCache dsp_ippv2)
  add_custom_command(TARGET plugin_dll_test POST_BUILD
                     COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${lib}> $<TARGET_FILE_DIR:plugin_dll_test>)
endforeach()
target_compile_definitions(plugin_dll_test PRIVATE RZ_PLUGIN_DLL="$<TARGET_FILE:TarvelPlug_x64>")
target_include_directories(plugin_dll_test PRIVATE ${CMAKE_SOURCE_DIR})

# The editor form made by the notebook inside the test program (the form resource compiled in).
rz_test(plugin_editor_test SOURCES EditorTest_win32.cpp LIBS plugin GUI TIMEOUT 120)
rz_add_resources(plugin_editor_test ${RZ_FORM_RESOURCES})
add_dependencies(plugin_editor_test QuickFontCache)
add_custom_command(TARGET plugin_editor_test POST_BUILD
                   COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:QuickFontCache> $<TARGET_FILE_DIR:plugin_editor_test>)
target_include_directories(plugin_editor_test PRIVATE ${CMAKE_SOURCE_DIR})
