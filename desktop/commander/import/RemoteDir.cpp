#include "RemoteDir.h"

CRemoteDir::CRemoteDir(CWnd* parent) : CDialog(IDD, parent) {}

CRemoteDir::~CRemoteDir() = default;
