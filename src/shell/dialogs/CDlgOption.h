// The Option dialog: map kind and map switches, language file, sound, and the ".264" file
// association. OK writes the settings; the association is made or removed at once.
#pragma once

#include "FileAssoc264.h"
#include "LanguageList.h"

#include <QDialog>

#include <cstdint>
#include <vector>

namespace Ui { class CDlgOption; }

class CDlgOption : public QDialog {
    Q_OBJECT
public:
    // `languageFolder` empty: the Language folder beside the program.
    explicit CDlgOption(QWidget* parent = nullptr, const QString& languageFolder = QString(),
                        const AssocPlaces& places = AssocPlaces::FromEnvironment());
    ~CDlgOption() override;

    // 1 (OK) or 2 (Cancel).
    int DoModal();
    // Moves values between the bound members and the controls (true: controls to members).
    void UpdateData(bool saveAndValidate);
    // The map kind whose page is really drawn (a page that is not installed is replaced by
    // OpenStreetMap): the list shows it, and OK keeps the stored kind unless the user picks another.
    void SetShownMapKind(int kind);

    int m_mapName = 0;        // selection of the map list, -1 for none
    bool m_showMap = true;
    bool m_gpsOrbit = false;
    bool m_gpsCalib = true;
    int m_speedLimit = 0;     // km/h shaded on the timeline's speed graph; 0 off
    int m_langIndex = -1;     // selection of the language list
    bool m_assoc264 = false;
    bool m_audio = true;
    bool m_keepProportions = false;
    int32_t m_hardDraw = 1;   // no control; written back as it was read
    std::vector<LanguageItem> m_languages;

    void accept() override;
    void reject() override;

protected:
    // Tells the user that the association could not be changed (a message box).
    virtual void ShowAssocFailure(const QString& reason);

private:
    void ApplyLanguageTexts();
    // Makes the association match the box; false (with the box reset) when that failed.
    bool ApplyAssociation();

    Ui::CDlgOption* m_ui;
    AssocPlaces m_places;
    bool m_assocAtStart = false;
    int m_storedMapName = 0;   // MapName as the settings held it
    int m_shownMapName = 0;    // what the list showed at the start
    bool m_ownLanguageFolder = true;   // the languages listed are the program's own
};
