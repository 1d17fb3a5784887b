# The game as a browser page (./web.sh builds it with emscripten): the same libraries as the
# terminal game with the web device. The blocking game loop runs unchanged under ASYNCIFY (a wait
# is a sleep of the browser's event loop), and the program's one way out is a thrown ProgramStop,
# so exceptions are caught in WebAssembly too. Two builds: the page's (the wasm and the levels
# beside the script) and one file with everything inside, which opens straight from disk.
target_compile_options(console PUBLIC -fexceptions)
target_link_options(console INTERFACE -fexceptions)

add_library(web_device OBJECT shell/console/web_device.cpp)
target_link_libraries(web_device PUBLIC console)

set(VAULTRUN_WEB_LINK_OPTIONS
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
  -sENVIRONMENT=web -sEXIT_RUNTIME=0 -sINVOKE_RUN=0
  -sEXPORTED_FUNCTIONS=_playVaultRun,_recordingProblem,_replayVaultRun,_lastReplayProblem,_lastReplayStopped,_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=ccall,FS,UTF8ToString,stringToUTF8,lengthBytesUTF8)

foreach(variant page single)
  add_executable(vaultrun_${variant} shell/web_main.cpp)
  target_link_libraries(vaultrun_${variant} PRIVATE shell web_device)
  target_link_options(vaultrun_${variant} PRIVATE ${VAULTRUN_WEB_LINK_OPTIONS})
  set_target_properties(vaultrun_${variant} PROPERTIES SUFFIX .js LINK_DEPENDS "${VAULTRUN_LEVEL_FILES}")
endforeach()
set_target_properties(vaultrun_page PROPERTIES OUTPUT_NAME vaultrun)
set_target_properties(vaultrun_single PROPERTIES OUTPUT_NAME vaultrun-single)
# The program looks for its levels in share/vaultrun beside its own bin/ folder; in the page the
# program's folder is the root, so that is /share/vaultrun.
foreach(level ${VAULTRUN_LEVEL_FILES})
  get_filename_component(name ${level} NAME)
  target_link_options(vaultrun_page PRIVATE "SHELL:--preload-file ${level}@/share/vaultrun/${name}")
  target_link_options(vaultrun_single PRIVATE "SHELL:--embed-file ${level}@/share/vaultrun/${name}")
endforeach()
target_link_options(vaultrun_single PRIVATE -sSINGLE_FILE)
