# Removes what "cmake --install" put in place, as the install manifest of
# the build lists it, and then the directories of NIVELO's own that are left
# empty (share/nivelo, share/doc/nivelo). Shared directories such as bin/ or
# share/man/man1 stay. A DESTDIR in the environment is honoured as by the
# install.
#   cmake -DNIVELO_MANIFEST=BUILD/install_manifest.txt -P uninstall.cmake
if(NOT EXISTS "${NIVELO_MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: ${NIVELO_MANIFEST} is missing "
                      "(it is written by cmake --install)")
endif()
file(STRINGS "${NIVELO_MANIFEST}" installed)
set(own_directories "")
foreach(listed IN LISTS installed)
  # The manifest names the files without the DESTDIR they were staged in.
  set(path "$ENV{DESTDIR}${listed}")
  if(IS_SYMLINK "${path}" OR EXISTS "${path}")
    message(STATUS "Removing ${path}")
    file(REMOVE "${path}")
    if(IS_SYMLINK "${path}" OR EXISTS "${path}")
      message(FATAL_ERROR "Could not remove ${path}")
    endif()
  else()
    message(STATUS "Already gone: ${path}")
  endif()
  get_filename_component(directory "${path}" DIRECTORY)
  get_filename_component(name "${directory}" NAME)
  if(name STREQUAL "nivelo")
    list(APPEND own_directories "${directory}")
  endif()
endforeach()
list(REMOVE_DUPLICATES own_directories)
foreach(directory IN LISTS own_directories)
  file(GLOB left "${directory}/*" "${directory}/.*")
  if(IS_DIRECTORY "${directory}" AND NOT left)
    message(STATUS "Removing ${directory}")
    file(REMOVE_RECURSE "${directory}")
  endif()
endforeach()
