// The ids of the main window's actions that its code names, each once. An id is also the
// action's object name; the settings' own ids are in their declaration (files/settings.h).
#pragma once

namespace kalvio::ids {

// clang-format off
#define KALVIO_ACTION_IDS(X)                                                                       \
    /* the list's actions */                                                                       \
    X(saOpenFiles) X(waOpenFolder) X(naOpenPreferredFolder) X(naPasteFiles) X(naVider)             \
    X(naParentFolder) X(waOpenPlayList) X(naOpenPreferredPlayList) X(naOpenAll) X(naClearSelected) \
    X(naAbort) X(waSavePlayList) X(naSavePreferredPlayList) X(waPreferredFolderName)               \
    X(waPreferredPlayListName) X(saFileNames) X(baOpenlastFiles) X(waActiveFile)                   \
    /* the window's actions */                                                                     \
    X(naInterrompre) X(naInterrompreTous) X(naOrdreAlpha) X(naTriTaille) X(naTrierModify)          \
    X(naTriDatecode) X(naTriTimecode) X(naTriDuree) X(naSelectionnerTout) X(naOterSelection)       \
    X(naDureeTotale) X(naQuit) X(caPlayPause) X(caFullscreen) X(naIncVolume) X(naDecVolume) X(naAvanceFrame)          \
    X(naAvanceSeconde) X(naAvanceMinute) X(naAvanceFin) X(naReculeFrame) X(naReculeSeconde)        \
    X(naReculeMinute) X(naReculeDebut) X(naAvanceScene) X(naReculeScene) X(caEditerScenes)         \
    X(caEditerTitres) X(saEnregistrerScn) X(saInsererScene) X(saSupprimerScene) X(caCTRLShortcuts) \
    X(caVideoSeule) X(caVueReduite) X(naCopierImageDansPP) X(daDecalageDisplay) X(naRiffHeader)    \
    X(caEditerIncrust)                                                                             \
    /* the application pages' actions */                                                          \
    X(caScript) X(caHelp) X(caAbout) X(caOptions) X(caCustom) X(naEMail) X(naHomePage) X(raFormSave) \
    /* the commands' actions */                                                                    \
    X(ccConvertirDV1) X(ccConvertirDV2) X(ccRecompresserDV2) X(ccCorrigerType2) X(ccConvertirNTSC) \
    X(ccConvertirPal) X(ccConvertir4x3) X(ccConvertir16x9) X(ccDecalerHoraire)                     \
    X(ccIntroduireDatecode) X(ccExtraireAudio) X(ccDecalageHoraire) X(ccIncruster) X(ccCreerSrt)   \
    X(ccSupprimerSrt) X(ccCreerScnByContenu) X(naCreerScnByDate) X(ccCreerScnByIntervalle)         \
    X(ccSupprimerScn) X(ccExporterScenesTexte) X(ccExporterScenesWriter) X(ccExporterScenesCalc)   \
    X(ccExporterScenesExcel) X(ccExporterScenesWord) X(ccCutScenes) X(ccAjouterDatecode)           \
    X(ccAjouterTimecode) X(ccRenommer) X(ccPurgerNom) X(ccClipvue) X(ccOpenFichierF3)              \
    X(ccOpenFichierF4) X(ccDefaultPlayer) X(ccFrequenceVideo) X(ccModifierCodec) X(ccDateFichier)  \
    X(ccSupprimerFichier)                                                                          \
    X(ccRapportDommages)                                                                           \
    /* settings the window's code names */                                                         \
    X(caSelectionnerOuverts) X(caListeGauche) X(caDeinterlace) X(caMute) X(caAfficherIncrustation) \
    X(iaVue) X(iaWindowSize) X(iaVolume) X(waSortIndexId) X(waDossierFavori) X(caAdvancedDecalage) X(iaIntervalle)  \
    X(waPerso1) X(waperso2) X(waFormatdatecode1) X(waFormatDatecode2) X(iaWhatIncrust)             \
    X(faIncrustFont) X(iaWhenIncrust) X(iaDureeIncrustation) X(iaBorderSize) X(iaIncrustX)         \
    X(iaIncrustY) X(waFichierF3) X(waFichierF4) X(caSendTo) X(waFichierClipvue)
// clang-format on

#define KALVIO_ACTION_ID(name) inline constexpr char name[] = #name;
// Each name in the list becomes a constant whose text is its own spelling: X(naQuit) expands to
// inline constexpr char naQuit[] = "naQuit", so the identifier and the id cannot drift apart.
// Letter case is kept too, so waperso2 holds "waperso2" with a small p, unlike waPerso1. The macro
// brings its own semicolon, which is why the list separates its entries with blanks only. A name
// entered twice stops the build as a redefinition. This expansion has to come before kAll, whose
// initialiser refers to these arrays by name; a new id is added to the list alone and reaches
// both.
KALVIO_ACTION_IDS(KALVIO_ACTION_ID)
#undef KALVIO_ACTION_ID

// Every id above, for the check that each one names an action of the window.
#define KALVIO_ACTION_ID_ENTRY(name) name,
inline constexpr const char* kAll[] = {KALVIO_ACTION_IDS(KALVIO_ACTION_ID_ENTRY)};
#undef KALVIO_ACTION_ID_ENTRY

} // namespace kalvio::ids
