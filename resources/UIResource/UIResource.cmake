# Installs the resource library source as "UIResource.dll" in the build's bin folder, where the program and the
# device tool expect it.
include_guard(GLOBAL)
set(VELMORA_UIRESOURCE_SOURCE ${CMAKE_CURRENT_LIST_DIR}/UIResource.txt)
set(VELMORA_UIRESOURCE_OUTPUT ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/UIResource.dll)
add_custom_command(OUTPUT ${VELMORA_UIRESOURCE_OUTPUT}
  COMMAND ${CMAKE_COMMAND} -E copy ${VELMORA_UIRESOURCE_SOURCE} ${VELMORA_UIRESOURCE_OUTPUT}
  DEPENDS ${VELMORA_UIRESOURCE_SOURCE}
  COMMENT "Installing UIResource.dll")
add_custom_target(velmora-uiresource ALL DEPENDS ${VELMORA_UIRESOURCE_OUTPUT})
