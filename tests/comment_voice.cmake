# Comments speak in this program's own voice: they say what it does and why, never what
# another program did. Lists every comment line of the sources that points at "the
# original" and fails when there is one.
file(GLOB_RECURSE sources
     ${ROOT}/src/*.cpp ${ROOT}/src/*.h ${ROOT}/tools/*.cpp ${ROOT}/tools/*.h
     ${ROOT}/tests/*.cpp ${ROOT}/tests/*.h ${ROOT}/tests/*.py ${ROOT}/tests/*.sh ${ROOT}/scripts/*)
set(found "")
foreach(f ${sources})
  file(STRINGS ${f} lines REGEX "(//|#).*[Tt]he original|(//|#).*[Oo]riginal's")
  foreach(line ${lines})
    string(APPEND found "${f}: ${line}\n")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "comments that point at another program:\n${found}")
endif()
