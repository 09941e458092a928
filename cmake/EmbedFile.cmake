# Writes OUT: a C++ file holding the bytes of IN as res_<ID>.
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" n)
math(EXPR size "${n} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUT} "#include <cstddef>\nextern const unsigned char res_${ID}[];\nextern const std::size_t res_${ID}_size;\nconst unsigned char res_${ID}[] = {${bytes}0};\nconst std::size_t res_${ID}_size = ${size};\n")
