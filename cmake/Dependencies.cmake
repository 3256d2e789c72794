# Third-party libraries, each wrapped in an INTERFACE target named deps::<name>.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# wx-config gives one set of variables per find_package call: wrap them at once.
find_package(wxWidgets 3.2 REQUIRED COMPONENTS gl aui adv net core base)
add_library(deps_wx INTERFACE)
target_include_directories(deps_wx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(deps_wx INTERFACE ${wxWidgets_DEFINITIONS})
target_compile_options(deps_wx INTERFACE ${wxWidgets_CXX_FLAGS})
target_link_libraries(deps_wx INTERFACE ${wxWidgets_LIBRARIES})
add_library(deps::wx ALIAS deps_wx)

pkg_check_modules(WXSQLITE3 REQUIRED IMPORTED_TARGET wxsqlite3-3.2)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(FTGL REQUIRED IMPORTED_TARGET ftgl)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(KISSFFT REQUIRED IMPORTED_TARGET kissfft-float)
pkg_check_modules(LIBFTDI REQUIRED IMPORTED_TARGET libftdi1)
pkg_check_modules(LIBJPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(LIBV4L2 REQUIRED IMPORTED_TARGET libv4l2)

set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED COMPONENTS OpenGL GLX)

add_library(deps_all INTERFACE)
target_link_libraries(deps_all INTERFACE
  deps::wx PkgConfig::WXSQLITE3 PkgConfig::SQLITE3 PkgConfig::FTGL PkgConfig::FREETYPE
  PkgConfig::KISSFFT PkgConfig::LIBFTDI PkgConfig::LIBJPEG PkgConfig::LIBV4L2
  OpenGL::GL OpenGL::GLU Threads::Threads ${CMAKE_DL_LIBS})
add_library(deps::all ALIAS deps_all)

if(FSCV_BUILD_TESTS OR FSCV_BUILD_BENCHMARKS)
  find_package(GTest REQUIRED)
endif()
if(FSCV_BUILD_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()
