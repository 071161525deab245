// Dialogs laid out at fixed places (the dialog resources' own geometry) made to fit their texts:
// after the texts of the chosen language are set, a widget whose text needs more room grows,
// the widgets to its right on the same row move along, and the group boxes and the dialog grow
// with them. Nothing ever shrinks, so the English layout stays as it was drawn.
#pragma once

class QWidget;

// Call once the dialog's texts are final (after its language texts are applied).
void FitTextsToContent(QWidget* dialog);
