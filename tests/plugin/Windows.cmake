# The real DLL from the host's side under Wine: export, raw layout, COM streams, the form.
rz_test(plugin_dll_test SOURCES DllTest_win32.cpp LIBS ole32 shlwapi user32 gdi32 GUI TIMEOUT 120)
add_dependencies(plugin_dll_test TarvelPlug_x64)
target_compile_definitions(plugin_dll_test PRIVATE RZ_PLUGIN_DLL="$<TARGET_FILE:TarvelPlug_x64>")
target_include_directories(plugin_dll_test PRIVATE ${CMAKE_SOURCE_DIR})
