#pragma once
// What the picture part prints of its libraries: nothing on success. Qt's messages pass only
// when critical or fatal, as one line "zmap: ...", and the PNG library's own reports are held
// back while tile pictures are read.

#include "system/fd.h"

#include <QtGlobal>

#include <cstdio>

// The message handler of the picture part: critical and fatal messages go to standard error as
// "zmap: MESSAGE", the rest is dropped. The render command prints nothing on success; Qt's own
// warnings (a missing runtime directory of the offscreen platform, say) would break that.
void quiet_messages(QtMsgType type, const QMessageLogContext& context, const QString& message);

// Holds back what is written to standard error while it lives, and passes it on afterwards
// without the PNG library's own reports ("libpng error: ...", "libpng warning: ..."), which it
// prints by itself before the image reader returns a failure that zmap reports in its one line.
class WithoutPngReports {
public:
    WithoutPngReports();
    ~WithoutPngReports();
    WithoutPngReports(const WithoutPngReports&) = delete;
    WithoutPngReports& operator=(const WithoutPngReports&) = delete;

private:
    void release();

    std::FILE* m_held;
    Fd m_saved; // standard error as it was
};
