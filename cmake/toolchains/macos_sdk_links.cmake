# vantrel_macos_link_view(SDK OUT_DIR RESULT_VAR): the path of a sysroot the linker can use.
#
# A macOS SDK places each library stub (.tbd) at its install name as a relative symbolic link (for example
# Foundation.framework/Versions/C/Foundation.tbd -> ../../Foundation.tbd), and the linker follows a
# library's re-exports through those paths. A copy of an SDK made without symbolic links (an archive or a
# checkout that stores each link as a small file holding its target) leaves text the linker cannot read.
# When SDK holds such files, this makes OUT_DIR a view of it: every entry a link to the original, except
# that each of those files becomes the symbolic link it stands for. Otherwise RESULT_VAR is SDK itself.
function(vantrel_macos_link_view sdk out_dir result_var)
  file(GLOB_RECURSE stubs LIST_DIRECTORIES false RELATIVE "${sdk}" "${sdk}/*.tbd")
  set(pointers "")
  set(real_dirs "")
  foreach(stub IN LISTS stubs)
    file(SIZE "${sdk}/${stub}" size)
    if(size GREATER 512)
      continue()
    endif()
    file(READ "${sdk}/${stub}" target)
    get_filename_component(dir "${stub}" DIRECTORY)
    # A text stub starts with "---"; a stored link is one relative path to another stub.
    if(NOT target MATCHES "^[^\n/][^\n]*\\.tbd$" OR NOT EXISTS "${sdk}/${dir}/${target}")
      continue()
    endif()
    list(APPEND pointers "${stub}")
    set(target_of_${stub} "${target}")
    while(NOT dir STREQUAL "")
      list(APPEND real_dirs "${dir}")
      get_filename_component(dir "${dir}" DIRECTORY)
    endwhile()
  endforeach()
  if(NOT pointers)
    set(${result_var} "${sdk}" PARENT_SCOPE)
    return()
  endif()
  list(REMOVE_DUPLICATES real_dirs)

  # Made again from scratch, so that a changed SDK is never half mirrored.
  file(REMOVE_RECURSE "${out_dir}")
  set(todo ".")
  while(todo)
    list(POP_FRONT todo dir)
    file(MAKE_DIRECTORY "${out_dir}/${dir}")
    file(GLOB entries LIST_DIRECTORIES true RELATIVE "${sdk}" "${sdk}/${dir}/*")
    foreach(entry IN LISTS entries)
      if(entry IN_LIST pointers)
        file(CREATE_LINK "${target_of_${entry}}" "${out_dir}/${entry}" SYMBOLIC)
      elseif(entry IN_LIST real_dirs)
        list(APPEND todo "${entry}")
      else()
        file(CREATE_LINK "${sdk}/${entry}" "${out_dir}/${entry}" SYMBOLIC)
      endif()
    endforeach()
  endwhile()
  list(LENGTH pointers count)
  message(STATUS "macOS SDK ${sdk}: ${count} library links stored as files; linking against a view with "
                 "them as links (${out_dir})")
  set(${result_var} "${out_dir}" PARENT_SCOPE)
endfunction()
