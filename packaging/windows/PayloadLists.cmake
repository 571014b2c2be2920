# cmake -DPAYLOAD=DIR -DOUTPUT=FILE -P PayloadLists.cmake
# Writes the installer's macros that remove exactly what DIR holds from the install folder:
# TARNEL_REMOVE_PAYLOAD_FOLDERS (each top-level folder, whole) and TARNEL_REMOVE_PAYLOAD_FILES
# (each top-level file). Made at build time, so that a payload with the Qt run time deployed
# into it is covered as well.
file(GLOB _entries RELATIVE ${PAYLOAD} ${PAYLOAD}/*)
list(SORT _entries)
set(_folders "")
set(_files "")
foreach(_entry IN LISTS _entries)
  if(IS_DIRECTORY ${PAYLOAD}/${_entry})
    string(APPEND _folders "  RMDir /r \"$INSTDIR\\${_entry}\"\n")
  else()
    string(APPEND _files "  Delete \"$INSTDIR\\${_entry}\"\n")
  endif()
endforeach()
file(WRITE ${OUTPUT}.new
  "!macro TARNEL_REMOVE_PAYLOAD_FOLDERS\n${_folders}!macroend\n"
  "!macro TARNEL_REMOVE_PAYLOAD_FILES\n${_files}!macroend\n")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
