// The client's report library over the exports of libprint.so: installed
// with SetPrintLibrary by the client's main and by its tests, so that every
// list and bill window prints and previews through it.
#pragma once
#include "client/forms/uPrintData.h"
#include "print/PrintApi.h"

class TPrintApiLibrary : public TPrintLibrary {
public:
    int RunPrint(void* appHandle, const TDataPacket* header, const TDataPacket* body, const std::string& reportName) override {
        return ::RunPrint(appHandle, header, body, reportName.c_str());
    }
    int Run_PriveFrm(void* appHandle, const TDataPacket* header, const TDataPacket* body, const std::string& reportName,
                     unsigned char mode) override {
        return ::Run_PriveFrm(appHandle, header, body, reportName.c_str(), mode);
    }
};
