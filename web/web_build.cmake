# The browser build (emcmake cmake ... from run.sh web and test.sh): the
# show's libraries compiled to WebAssembly, the page around them, all in
# one static folder, site/. The tools that run at build time (the song
# compiler, the font baker) are the desktop build's, found in
# ORMEL_HOST_BIN.
set(ORMEL_HOST_BIN "" CACHE PATH "bin/ folder of a desktop build, with ormel-songc and ormel-fontbake")
if(NOT EXISTS ${ORMEL_HOST_BIN}/ormel-songc OR NOT EXISTS ${ORMEL_HOST_BIN}/ormel-fontbake)
  message(FATAL_ERROR "the browser build needs ormel-songc and ormel-fontbake from a desktop build: "
                      "set ORMEL_HOST_BIN to its bin/ folder")
endif()
foreach(tool ormel-songc ormel-fontbake)
  add_executable(${tool} IMPORTED)
  set_property(TARGET ${tool} PROPERTY IMPORTED_LOCATION ${ORMEL_HOST_BIN}/${tool})
endforeach()
set(ORMEL_HOST_SONGC ${ORMEL_HOST_BIN}/ormel-songc CACHE FILEPATH "ormel-songc built for the build machine" FORCE)

# The toolchain's C++ library lacks a few C++20 names; every file gets them.
add_compile_options(-include ${CMAKE_SOURCE_DIR}/src/platform/web/web_std_compat.h)

# Every GL call goes through the project's fixed-function layer over WebGL.
set(ORMEL_GL_LAYER ON CACHE BOOL "Draw through the fixed-function layer over GLES 2 / WebGL" FORCE)

# The subsystems name the desktop's GL and thread libraries; in the page
# the WebGL context and the one thread need no library.
foreach(name OpenGL::GL OpenGL::GLU Threads::Threads)
  add_library(${name} INTERFACE IMPORTED)
endforeach()

set(ORMEL_SITE_DIR ${CMAKE_BINARY_DIR}/site)
foreach(dir platform engine texture mesh scene music effects shell)
  add_subdirectory(src/${dir})
endforeach()
add_subdirectory(content)
add_subdirectory(web)
