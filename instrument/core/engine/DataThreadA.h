// CDataThreadA: the data thread of the cable-analysis registrations A_N, A_E
// and A_D (kinds 6, 7, 8). Once a second it receives one second record
// (WM_DATATHREAD_ANALOG), stores it in the second file, folds it into the
// current minute, 15-minute, hour and day records, and tells the main window
// (WM_DATATHREAD_SECOND). The files are those of AnalogData.h.
//
// How the main program starts a recording (the order matters):
//   1. AfxBeginThread(RUNTIME_CLASS(CDataThreadA)), SetDataSource;
//   2. InitData(usage);
//   3. InitSavingAnalog(setup) — before InitSaving, which sizes the files;
//   4. InitSaving(1, &toSave, timeVers, true);
//   5. each second PostThreadMessage(WM_DATATHREAD_ANALOG, 0, block) with a
//      block from NewAnalogBlock holding one second record; the thread frees it.
#pragma once

#include "BaseDataThread.h"
#include "SpAnalog.h"

class CDataThreadA : public CBaseDataThread {
    DECLARE_DYNCREATE(CDataThreadA)

protected:
    CDataThreadA();
    ~CDataThreadA() override;

public:
    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void InitData(unsigned char usage) override;
    void InitSavingAnalog(const tagASetupStruct& setup);
    void InitSaving(unsigned portMask, const tagToSaveData* toSave, const tagTIME_VERS& timeVers,
                    bool createFiles) override;

    // The heap block of one second record that WM_DATATHREAD_ANALOG carries.
    static BYTE* NewAnalogBlock(std::size_t bytes) { return new BYTE[bytes](); }
    static void FreeAnalogBlock(BYTE* block) { delete[] block; }

protected:
    int RecordSize0() const { return CDataA::ARecordSize0(m_ASetup.sRegKind); }
    int RecordSizeN() const { return CDataA::ARecordSizeN(m_ASetup.sRegKind); }
    bool IsRegA_N() const { return m_ASetup.sRegKind == 6; }
    bool IsRegA_E() const { return m_ASetup.sRegKind == 7; }
    bool IsRegA_D() const { return m_ASetup.sRegKind == 8; }
    void HandleFrameData(const BYTE* block);
    void NullStamp();
    void NullStampData(void* record);
    void AddFrameToStamp(const BYTE* second, BYTE* interval);
    void AddFrameToStampS(const BYTE* second);
    void EndOfSecFileS() override;
    void EndOfSaveFile(int port, int level) override;

    tagASetupStruct m_ASetup{};

    DECLARE_MESSAGE_MAP()
};
