// kalvio-cli riffheader FILE [--rtf|--txt] [-o OUT]: the AVI structure report of a file,
// printed as plain text (or RTF with --rtf), or saved to OUT. Without --rtf or --txt, OUT is
// saved as RTF when its name ends in ".rtf", else as plain text.
#include <cstdio>

#include <QFileInfo>

#include "avi/riffreport.h"
#include "cli.h"

namespace kalvio::cli {

int runRiffHeader(const QStringList& args)
{
    QString path, out;
    // Three states are kept so that a missing switch can be told from --txt: only then does the
    // output name choose the format.
    int rich = -1; // -1: not said
    const TCommandWords words = splitAtDoubleDash(args);
    const QStringList& options = words.options;
    for (int i = 0; i < options.size(); ++i) {
        const QString& a = options[i];
        if (a == QLatin1String("--rtf") || a == QLatin1String("--txt")) {
            const int wanted = a == QLatin1String("--rtf") ? 1 : 0;
            // Repeating the same switch is accepted; only the two different ones together are
            // refused.
            if (rich >= 0 && rich != wanted) return usage(QStringLiteral("--rtf et --txt sont incompatibles"));
            rich = wanted;
        } else if (a == QLatin1String("-o")) {
            if (i + 1 >= options.size()) return usage(QStringLiteral("nom de fichier manquant après -o"));
            if (!out.isEmpty()) return usage(QStringLiteral("un seul -o attendu"));
            // The next word is taken whatever it looks like, so "-o --rtf" names a file "--rtf".
            // Refusing an empty name just below lets an empty out mean that no -o was seen.
            out = options[++i];
            if (out.isEmpty()) return usage(QStringLiteral("nom de fichier vide après -o"));
        } else if (a.startsWith(QLatin1String("--"))) {
            return usage(QStringLiteral("option inconnue : %1").arg(a));
        } else if (path.isEmpty()) {
            path = a;
        } else {
            return usage(QStringLiteral("un seul fichier attendu"));
        }
    }
    for (const QString& file : words.files) {
        if (!path.isEmpty()) return usage(QStringLiteral("un seul fichier attendu"));
        path = file;
    }
    if (path.isEmpty()) return usage(QStringLiteral("fichier manquant"));
    // An empty out passes this test, since it does not start with the null character that marks an
    // unreadable word.
    if (refuseUnreadable(path) || refuseUnreadable(out)) return EXIT_FAILED;
    if (!QFileInfo(path).isFile()) {
        error(QStringLiteral("Fichier introuvable : %1").arg(path));
        return EXIT_FAILED;
    }
    const TRiffReport report = BuildRiffReport(path);
    if (report.failed) {
        error(QStringLiteral("Impossible d'ouvrir le fichier %1").arg(path));
        return EXIT_FAILED;
    }
    const QString markup = report.Markup();
    if (!out.isEmpty()) {
        // A switch outranks the name: "--txt -o a.rtf" saves plain text, while "-o a.RTF" alone
        // saves RTF.
        const bool asRtf = rich >= 0 ? rich == 1 : out.endsWith(QLatin1String(".rtf"), Qt::CaseInsensitive);
        QString message;
        if (!SaveRiffReport(markup, out, asRtf, &message)) {
            error(message);
            return EXIT_FAILED;
        }
        return EXIT_OK;
    }
    // On stdout no name can decide, so both -1 and 0 give plain text. Only that form gets a
    // closing newline.
    const QByteArray bytes = rich == 1 ? RiffReportRtf(markup) : (report.PlainText() + QLatin1Char('\n')).toUtf8();
    // stdout is buffered, so a full disk may show only at the flush; both results are tested
    // before success is returned.
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size())
        || std::fflush(stdout) != 0) {
        error(QStringLiteral("Impossible d'écrire le rapport"));
        return EXIT_FAILED;
    }
    return EXIT_OK;
}

} // namespace kalvio::cli
