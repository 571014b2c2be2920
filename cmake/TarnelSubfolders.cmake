# tarnel_add_subfolders(): adds every folder below the current one that has a CMakeLists.txt,
# in name order. Tests and benchmarks keep one folder per concern this way.
function(tarnel_add_subfolders)
  file(GLOB _children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child IN LISTS _children)
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
