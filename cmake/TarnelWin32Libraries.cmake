# The Win32 libraries a target calls into directly. Linked on Windows; recorded on every
# platform, so that the Windows link check run on Linux knows what the Windows build links.
function(tarnel_win32_libraries target)
  set_property(TARGET ${target} APPEND PROPERTY TARNEL_WIN32_LIBRARIES ${ARGN})
  if(WIN32)
    target_link_libraries(${target} PRIVATE ${ARGN})
  endif()
endfunction()
