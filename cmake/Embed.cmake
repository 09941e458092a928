# ombrelix_embed(<target> <file>...): turns files (relative to the current source
# folder) into C++ sources holding their bytes plus one index, so resources travel
# inside the program and are found by name with ombrelix::FindResource.
function(ombrelix_embed target)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/embedded)
  file(MAKE_DIRECTORY ${out_dir})
  set(sources)
  set(decls "")
  set(entries "")
  foreach(f IN LISTS ARGN)
    get_filename_component(abs ${f} ABSOLUTE)
    string(MAKE_C_IDENTIFIER "${f}" id)
    set(cpp ${out_dir}/${id}.cpp)
    add_custom_command(
      OUTPUT ${cpp}
      COMMAND ${CMAKE_COMMAND} -DIN=${abs} -DOUT=${cpp} -DID=${id}
              -P ${CMAKE_SOURCE_DIR}/cmake/EmbedFile.cmake
      DEPENDS ${abs} ${CMAKE_SOURCE_DIR}/cmake/EmbedFile.cmake
      VERBATIM)
    list(APPEND sources ${cpp})
    string(APPEND decls "extern const unsigned char res_${id}[];\nextern const std::size_t res_${id}_size;\n")
    string(APPEND entries "    {\"${f}\", res_${id}, &res_${id}_size},\n")
  endforeach()
  set(index ${out_dir}/index.cpp)
  file(GENERATE OUTPUT ${index} CONTENT
"#include \"resources/EmbeddedResource.h\"
#include <cstring>
${decls}
namespace ombrelix {
namespace {
struct Entry { const char* name; const unsigned char* data; const std::size_t* size; };
const Entry kEntries[] = {
${entries}    {nullptr, nullptr, nullptr}
};
}
ResourceView FindResource(const char* name)
{
    for (const Entry* e = kEntries; e->name; ++e)
        if (std::strcmp(e->name, name) == 0)
            return ResourceView{e->data, *e->size};
    return ResourceView{};
}
}
")
  target_sources(${target} PRIVATE ${sources} ${index})
endfunction()
