# Unity builds (CMAKE_UNITY_BUILD, as scripts/test configures): a target's
# sources are compiled a few at a time in one translation unit, so the heavy
# headers are parsed once per batch. Sources whose file-local names clash
# with a neighbour's stay on their own; karst_db_procedures stays per file
# as a whole, since every procedure file keeps its own small helpers.
#
# Called at the end of the top-level CMakeLists, when every target exists.
function(karst_unity_exclusions)
  if(NOT CMAKE_UNITY_BUILD)
    return()
  endif()
  # Per file as a whole: the procedures (each file keeps its own small
  # helpers) and the bill windows, whose units share many helper names.
  foreach(t karst_db_procedures karst_documents documents_tests)
    if(TARGET ${t})
      set_target_properties(${t} PROPERTIES UNITY_BUILD OFF)
    endif()
  endforeach()
  # "folder|file,file": files (relative to the folder) compiled on their own
  set(_solo
    "client/admin|uBilCheckSet.cpp,uChangePass.cpp,uRightSet.cpp,uUpdate.cpp"
    "client/components/grids|KarstVibGridsM.cpp"
    "client/masterdata|uIniGoods.cpp,uIniOver.cpp,uSetGoodsPrice.cpp"
    "platform/sql/tests|CorpusTest.cpp,FunctionTest.cpp,ProcedureTest.cpp"
    "print|core/RptClientDataSet.cpp,control/ReportControl.cpp,dialogs/unPrintDlg.cpp"
    "server|tests/EndToEndTest.cpp,tests/LoginGateTest.cpp,tests/HostileWireTest.cpp,tests/HostileSessionTest.cpp,ui/uDBConnection.cpp"
    "sheetex/tests|print_page_writer.cpp")
  foreach(entry IN LISTS _solo)
    string(REPLACE "|" ";" parts "${entry}")
    string(REPLACE "," ";" parts "${parts}")
    list(POP_FRONT parts dir)
    set(files)
    foreach(f IN LISTS parts)
      list(APPEND files ${CMAKE_SOURCE_DIR}/${dir}/${f})
    endforeach()
    set_source_files_properties(${files} DIRECTORY ${CMAKE_SOURCE_DIR}/${dir}
      PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()
