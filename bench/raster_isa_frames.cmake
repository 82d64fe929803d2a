# The benchmark screens drawn by the rasterizer's AVX2 build are byte for byte those of its
# baseline build: each screen's benchmark runs one frame under OT2_RASTER_AVX2=0 at one raster
# thread, then with AVX2 at one and at eight, keeping its last frame (OT2_KEEP_FRAME), and
# the three frames are compared.
# -DBIN=<bench folder> -DOUT=<scratch folder> -DSCREENS="program:filter;..."
if(NOT EXISTS /proc/cpuinfo)
  message(STATUS "skipped: no /proc/cpuinfo to tell whether the processor has AVX2")
  return()
endif()
file(READ /proc/cpuinfo cpu)
if(NOT cpu MATCHES "[ \t]avx2[ \n]")
  message(STATUS "skipped: no AVX2 on this processor")
  return()
endif()
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
set(failed "")
foreach(screen ${SCREENS})
  string(REPLACE ":" ";" parts ${screen})
  list(GET parts 0 program)
  list(GET parts 1 filter)
  string(MAKE_C_IDENTIFIER "${program}_${filter}" name)
  foreach(run "0;1" "1;1" "1;8")
    list(GET run 0 avx2)
    list(GET run 1 threads)
    set(frame ${OUT}/${name}.avx2_${avx2}.threads_${threads})
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env OT2_RASTER_AVX2=${avx2} OT2_RASTER_THREADS=${threads} OT2_KEEP_FRAME=${frame}
              SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ${BIN}/${program} --benchmark_filter=${filter}
              --benchmark_min_time=0
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0 OR NOT EXISTS ${frame} OR out MATCHES "ERROR OCCURRED")
      message(SEND_ERROR "${program} ${filter} (AVX2 ${avx2}, ${threads} threads) kept no frame: ${out}")
      list(APPEND failed ${name})
      continue()
    endif()
    file(SIZE ${frame} size)
    if(size EQUAL 0)
      message(SEND_ERROR "${program} ${filter}: an empty frame")
    endif()
  endforeach()
  foreach(other avx2_1.threads_1 avx2_1.threads_8)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${name}.avx2_0.threads_1 ${OUT}/${name}.${other}
                    RESULT_VARIABLE differ)
    if(NOT differ EQUAL 0)
      message(SEND_ERROR "${filter}: the frame of ${other} differs from the baseline build's on one thread")
    else()
      message(STATUS "${filter}: ${other} same bytes as the baseline")
    endif()
  endforeach()
endforeach()
