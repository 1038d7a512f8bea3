// Scene lists as office documents: a spreadsheet of one row per scene (Calc ".ods", Excel ".xls")
// or a document of scene cards, four per row, with their pictures (Writer ".odt", Word ".doc").
// Every document is written as OpenDocument by the program; ".xls" and ".doc" are that document
// converted by LibreOffice run headless. The file appears under its name only once complete.
#pragma once

#include "scenes/odfpackage.h"
#include "scenes/scntext.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace kalvio {

// "Numéro", "Début", … "Sous-titre": the columns of the spreadsheets.
QStringList SceneColumnHeadings();
// The eight values of a scene in the order of the headings.
QStringList SceneColumnValues(const TSceneClass& scene);
// The six lines under a scene card's picture: "start - end", "Durée = …", datecode, timecode,
// title, subtitle.
QStringList SceneCardLines(const TSceneClass& scene);
// The signature S: "Liste des scènes du fichier <path>\nRéalisée avec Kalvio … le <date>\n
// Visitez le site web …".
QString ExportSignature(const QString& videoPath, TDateTime now, const QString& homePage);

// LibreOffice run headless to convert a document, with a profile of its own (a LibreOffice the
// user has open does not take the job) in a temporary folder.
class TOfficeConverter {
public:
    // The program: `program` when given, else "soffice" (or "libreoffice") found in PATH.
    explicit TOfficeConverter(const QString& program = QString());

    bool Available() const { return !program_.isEmpty(); }
    const QString& Program() const { return program_; }

    // Converts `source` with the export filter ("xls:MS Excel 97") into `outDir`; answers the
    // converted file, or an empty path with ErrorText set.
    QString Convert(const QString& source, const QString& filter, const QString& outDir, int timeoutMs);
    const QString& ErrorText() const { return error_; }

private:
    QString program_;
    QString error_;
};

// The French sentence when LibreOffice is missing for a conversion to `target`.
QString OfficeMissingText(const QString& target);

// What the four exporters share: open (video, target, number of scenes), add scene, close. The
// scenes are kept (texts and PNG) and the document is written at close.
class TOfficeExport {
public:
    virtual ~TOfficeExport() = default;

    QString HomePage = kDefaultHomePage;
    // The date printed in the document; 0: the time of closing.
    TDateTime Now = 0;
    // LibreOffice's program for the conversions; empty: found in PATH.
    QString OfficeProgram;
    int ConversionTimeoutMs = 180000;

    // False, with ErrorText set and nothing written, when the document cannot be made (LibreOffice
    // missing for a format that needs it).
    bool Open(const TSceneVideo& video, const QString& target, int sceneCount);
    void AddScene(const TSceneClass& scene);
    // Writes the document; false with ErrorText set when it could not be written.
    bool Close();

    const QString& ErrorText() const { return error_; }
    const QString& Target() const { return target_; }
    int SceneCount() const { return int(scenes_.size()); }

    // The sink of the export run that drives this exporter.
    TSceneSink Sink(const TSceneVideo& video, const QString& target);

protected:
    struct Scene {
        QStringList values; // the spreadsheet columns
        QStringList card;   // the card lines
        int32_t number = 0;
        QByteArray png; // documents only
        int width = 0, height = 0;
    };

    // The ODF document's media type, and whether scenes carry pictures.
    virtual bool IsText() const = 0;
    // The LibreOffice export filter for a converted format; empty for ODF written as it is.
    virtual QString ConversionFilter() const { return QString(); }
    // styles.xml and content.xml (and pictures) into the package.
    virtual void Build(TOdfPackage& package) = 0;

    QString VideoPath() const { return video_.FullPath; }
    TDateTime When() const { return when_; }
    const std::vector<Scene>& Scenes() const { return scenes_; }
    int Announced() const { return announced_; }

private:
    bool WriteTarget(const QString& source);

    TSceneVideo video_;
    QString target_;
    QString error_;
    int announced_ = 0;
    TDateTime when_ = 0;
    bool open_ = false;
    std::vector<Scene> scenes_;
};

// The spreadsheet of OpenOffice Calc: ".ods".
class TWriteOoCalc : public TOfficeExport {
protected:
    bool IsText() const override { return false; }
    void Build(TOdfPackage& package) override;
};

// Excel's layout of the spreadsheet, converted to ".xls".
class TWriteExcel : public TOfficeExport {
protected:
    bool IsText() const override { return false; }
    QString ConversionFilter() const override { return QStringLiteral("xls:MS Excel 97"); }
    void Build(TOdfPackage& package) override;
};

// The scene cards of OpenOffice Writer: ".odt".
class TWriteOoWriter : public TOfficeExport {
protected:
    bool IsText() const override { return true; }
    void Build(TOdfPackage& package) override;
};

// Word's layout of the scene cards, converted to ".doc".
class TWriteWord : public TOfficeExport {
protected:
    bool IsText() const override { return true; }
    QString ConversionFilter() const override { return QStringLiteral("doc:MS Word 97"); }
    void Build(TOdfPackage& package) override;
};

} // namespace kalvio
