# Update check, HTML pages, resources brought into the toolkit and message catalogs.

# Window-free update check: fetching the version file (libcurl) and deciding the offer.
find_package(CURL REQUIRED)
add_library(ombrelix_update STATIC ${CMAKE_CURRENT_LIST_DIR}/UpdateCheck.cpp)
target_link_libraries(ombrelix_update PUBLIC ombrelix_common ombrelix_version PRIVATE CURL::libcurl)

# Window side: the page dialog and its HTML view, the link launcher, the resource bundle,
# cursors, icons and sound handed to the toolkit, and the catalog loader.
add_library(ombrelix_pages STATIC
  ${CMAKE_CURRENT_LIST_DIR}/HtmlDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DesktopLauncher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Resources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Translations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UpdateRunner.cpp)
target_link_libraries(ombrelix_pages PUBLIC ombrelix_common ombrelix_update ombrelix_resources
                      ${wxWidgets_LIBRARIES})
