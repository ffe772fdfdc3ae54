// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop clipboard as another program reads it, through xclip.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

namespace varnel {

// A target of the clipboard (its text, in UTF-8, when none is named). The
// event loop keeps running meanwhile: Varnel has to answer xclip's request.
inline QByteArray ReadWithXclip(const QString& target = {}) {
  QStringList arguments = {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")};
  if (!target.isEmpty()) arguments << QStringLiteral("-t") << target;
  QProcess xclip;
  xclip.start(QStringLiteral("xclip"), arguments);
  if (!xclip.waitForStarted(5000)) return "(xclip did not start)";
  if (!QTest::qWaitFor([&] { return xclip.state() == QProcess::NotRunning; }, 10000)) {
    xclip.kill();
    xclip.waitForFinished(1000);
    return "(xclip did not finish)";
  }
  return xclip.readAllStandardOutput();
}

}  // namespace varnel
