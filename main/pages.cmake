# Update check, HTML pages, resources brought into the toolkit and message catalogs.

# Window-free update check: fetching the version file (libcurl) and deciding the offer.
find_package(CURL REQUIRED)
add_library(ombrelix_update STATIC ${CMAKE_CURRENT_LIST_DIR}/UpdateCheck.cpp)
target_link_libraries(ombrelix_update PUBLIC ombrelix_common ombrelix_version PRIVATE CURL::libcurl)
