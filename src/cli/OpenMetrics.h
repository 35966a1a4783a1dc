#pragma once

// The OpenMetrics text format, as node_exporter's textfile collector and Prometheus read it: per
// metric family one "# HELP" and one "# TYPE" line (and "# UNIT" when it has one) before its
// samples, label values escaped (backslash, double quote, line feed), counters' samples named
// NAME_total, and "# EOF" as the last line.

#include <QList>
#include <QPair>
#include <QString>

namespace ps::cli::openmetrics {

using Labels = QList<QPair<QString, QString>>;

struct Sample {
    Labels labels;
    double value = 0;
};

struct Family {
    QString name;  // printer_settings_up
    QString type;  // gauge, counter
    QString unit;  // "" or the name's last word (ratio)
    QString help;
    QList<Sample> samples;
};

// A label value with \, " and line feed escaped.
QString EscapeLabelValue(const QString& value);

// The families in order, then "# EOF". A family without samples still has its HELP and TYPE.
QString Exposition(const QList<Family>& families);

}  // namespace ps::cli::openmetrics
