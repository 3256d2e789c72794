# One static library per source folder, built from every .cpp directly in it.
# A library links every library declared before it (the folders below it).
set(FSCV_LIBRARIES "" CACHE INTERNAL "")

function(fscv_library name folder)
  file(GLOB sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${folder}/*.cpp")
  add_library(${name} STATIC ${sources} "${PROJECT_SOURCE_DIR}/cmake/empty.cpp")
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${FSCV_LIBRARIES} deps::all)
  set(FSCV_LIBRARIES ${FSCV_LIBRARIES} ${name} CACHE INTERNAL "")
  set_property(GLOBAL APPEND PROPERTY FSCV_FOLDER_OF_${name} ${folder})
endfunction()
