# The export's windows: the two dialogs, the progress dialog, and the toolkit's encoders
# for the image types the export does not write itself.
add_library(ombrelix_export STATIC
  ${CMAKE_CURRENT_LIST_DIR}/DialogParts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LinkedSizeFields.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExportDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExportImageDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExportProgressDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ToolkitImageEncoder.cpp)
target_link_libraries(ombrelix_export PUBLIC ombrelix_export_core ${wxWidgets_LIBRARIES})
