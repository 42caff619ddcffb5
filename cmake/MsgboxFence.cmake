# The message boxes' fence, run as a test: cmake -DSOURCE_DIR=<src> -P MsgboxFence.cmake
#
# Lower layers return what the user is to be told; windows speak. So the
# message boxes (msgbox.h, in whatever folder and however named on the
# include line, and Qt's QMessageBox) may be included only by
# - a file that defines a window class: a class derived from QWidget,
#   QDialog or QMainWindow, directly or through another window class, in
#   the file itself or in its header of the same name;
# - a file that defines member functions of a window class (a part of a
#   window kept in a file of its own, such as "mainform_exchange.cpp");
# - the message boxes' own files, and the program's start, which speaks
#   before any window is there (listed below).

cmake_minimum_required(VERSION 3.22)

set(speakers_listed app/programstart.cpp)
set(window_bases QWidget QDialog QMainWindow)

get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
if(NOT IS_DIRECTORY "${SOURCE_DIR}")
  message(FATAL_ERROR "No source folder: ${SOURCE_DIR}")
endif()

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
list(SORT sources)

# Every class head with its bases ("class T : public A, private B {"), and
# the classes each file defines.
set(classes "")
foreach(source IN LISTS sources)
  file(STRINGS "${SOURCE_DIR}/${source}" heads REGEX "^[ \t]*class[ \t]+[A-Za-z_][A-Za-z0-9_]*[^;]*:")
  set(defined_${source} "")
  foreach(head IN LISTS heads)
    if(NOT head MATCHES "^[ \t]*class[ \t]+([A-Za-z_][A-Za-z0-9_]*)[^:]*:([^{]*)")
      continue()
    endif()
    set(class "${CMAKE_MATCH_1}")
    string(REGEX MATCHALL "(public|protected|private)[ \t]+[A-Za-z_:][A-Za-z0-9_:<>]*" bases "${CMAKE_MATCH_2}")
    list(TRANSFORM bases REPLACE "^(public|protected|private)[ \t]+(.*::)?" "")
    list(APPEND classes ${class})
    set(bases_${class} ${bases})
    list(APPEND defined_${source} ${class})
  endforeach()
endforeach()

# The window classes: those derived from a window base, to the last one.
set(windows ${window_bases})
set(grown TRUE)
while(grown)
  set(grown FALSE)
  foreach(class IN LISTS classes)
    if(class IN_LIST windows)
      continue()
    endif()
    foreach(base IN LISTS bases_${class})
      if(base IN_LIST windows)
        list(APPEND windows ${class})
        set(grown TRUE)
        break()
      endif()
    endforeach()
  endforeach()
endwhile()
list(REMOVE_ITEM windows ${window_bases})
list(JOIN windows "|" window_names)

set(refused "")
foreach(source IN LISTS sources)
  file(STRINGS "${SOURCE_DIR}/${source}" lines
       REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*/)?(msgbox\\.h|QMessageBox)[\">]")
  if(NOT lines)
    continue()
  endif()
  get_filename_component(name "${source}" NAME_WE)
  if(source IN_LIST speakers_listed OR name STREQUAL "msgbox")
    continue()
  endif()
  # a window class defined here or in the header of the same name
  get_filename_component(dir "${source}" DIRECTORY)
  set(header "${name}.h")
  if(dir)
    set(header "${dir}/${name}.h")
  endif()
  set(window FALSE)
  foreach(class IN LISTS defined_${source} defined_${header})
    if(class IN_LIST windows)
      set(window TRUE)
    endif()
  endforeach()
  # or a member function of one defined here
  if(NOT window AND window_names)
    file(STRINGS "${SOURCE_DIR}/${source}" members
         REGEX "^([A-Za-z_].*[^A-Za-z0-9_])?(${window_names})::~?[A-Za-z_][A-Za-z0-9_]*[ \t]*\\(")
    if(members)
      set(window TRUE)
    endif()
  endif()
  if(NOT window)
    foreach(line IN LISTS lines)
      list(APPEND refused "${source}: ${line} (only a window's file may show a message box)")
    endforeach()
  endif()
endforeach()

if(refused)
  foreach(entry IN LISTS refused)
    message("${entry}")
  endforeach()
  message(FATAL_ERROR "The files above include the message boxes but are not windows: "
                      "hand what the user is to be told back to the window as an outcome.")
endif()
