# The Windows side of the plug-in: the editor form, the application join and the DLL.
add_library(plugin STATIC SynthForm_win32.cpp PlugApp_win32.cpp)
target_link_libraries(plugin PUBLIC plugin_model controls classlib gdi32 user32)

add_library(TarvelPlug_x64 SHARED TarvelPlug_win32.cpp)
target_link_libraries(TarvelPlug_x64 PRIVATE plugin)
# The form resources are compiled into the DLL itself (a static library would drop them).
if(RZ_FORM_RESOURCES AND COMMAND rz_add_resources)
  rz_add_resources(TarvelPlug_x64 ${RZ_FORM_RESOURCES})
endif()
set_target_properties(TarvelPlug_x64 PROPERTIES PREFIX "" OUTPUT_NAME TarvelPlug_x64
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
