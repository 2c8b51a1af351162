# cmake -DIN=index.html -DOUT=site/index.html -DWASM=site/ormel.wasm -P fill_in_page.cmake
# Copies the page, filling in the size of ormel.wasm, against which the
# page shows the bytes loaded (the bytes arrive unpacked, whether or not
# the server compressed them, so the response's own length may not say).
file(SIZE ${WASM} wasm_bytes)
file(READ ${IN} page)
string(REPLACE "@ORMEL_WASM_BYTES@" "${wasm_bytes}" page "${page}")
file(WRITE ${OUT} "${page}")
