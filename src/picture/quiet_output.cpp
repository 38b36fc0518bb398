/*
 * Filters what libraries print. Qt messages below critical are dropped, while a WithoutPngReports
 * points the standard error descriptor at a temporary file. Its destructor restores the descriptor
 * first and only then replays the file, so the lines it keeps reach the real standard error.
 */
#include "picture/quiet_output.h"

#include <QString>

#include <cstring>

#include <unistd.h>

void quiet_messages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        std::fprintf(stderr, "zmap: %s\n", message.toLocal8Bit().constData());
    }
}

WithoutPngReports::WithoutPngReports() : m_held(std::tmpfile()), m_saved(::dup(STDERR_FILENO)) {
    // Text buffered earlier must leave through the old descriptor, before dup2 redirects it.
    std::fflush(stderr);
    if (!m_held || !m_saved || ::dup2(::fileno(m_held), STDERR_FILENO) < 0) {
        release(); // nothing held back: the reports go through
    }
}

WithoutPngReports::~WithoutPngReports() {
    if (!m_held) {
        return;
    }
    std::fflush(stderr);
    ::dup2(m_saved.get(), STDERR_FILENO);
    std::rewind(m_held);
    char line[4096];
    while (std::fgets(line, sizeof line, m_held)) {
        if (std::strncmp(line, "libpng ", 7) != 0) {
            std::fputs(line, stderr);
        }
    }
    std::fflush(stderr);
    release();
}

void WithoutPngReports::release() {
    if (m_held) {
        std::fclose(m_held);
    }
    m_saved.reset();
    m_held = nullptr;
}
