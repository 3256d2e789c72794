# One static library per source folder, built from every .cpp directly in it.
#   fscv_library(<name> <folder> [USES <libraries below it>...] [PACKAGES <deps::...>...])
# A library links only the libraries and packages it names. The libraries are static,
# so the link check below is what makes a call into an unnamed (higher) library fail:
# it links every object of the library, with only what it names, into a small program.
set(FSCV_LIBRARIES "" CACHE INTERNAL "")

function(fscv_library name folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "USES;PACKAGES")
  foreach(used IN LISTS arg_USES)
    if(NOT used IN_LIST FSCV_LIBRARIES)
      message(FATAL_ERROR "${name} uses ${used}, which is not a library below it")
    endif()
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${folder}/*.cpp")
  add_library(${name} STATIC ${sources} "${PROJECT_SOURCE_DIR}/cmake/empty.cpp")
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${arg_USES} ${arg_PACKAGES})

  add_executable(${name}_linkcheck "${PROJECT_SOURCE_DIR}/cmake/linkcheck_main.cpp")
  target_link_libraries(${name}_linkcheck PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>")

  set(FSCV_LIBRARIES ${FSCV_LIBRARIES} ${name} CACHE INTERNAL "")
  set_property(GLOBAL APPEND PROPERTY FSCV_FOLDER_OF_${name} ${folder})
  set_property(GLOBAL PROPERTY FSCV_USES_OF_${name} ${arg_USES})
endfunction()
