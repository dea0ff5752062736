#pragma once
// At start, the copies that saves cut short left behind (plm::PendingRecoveries) are offered
// back, one question each.
class QWidget;

namespace plm {
class Prompts;
}

// Yes writes the old content back over the file and removes the copy; No removes the copy;
// Cancel keeps it for the next start. A failed write back is reported and keeps the copy.
void OfferRecoveries(QWidget* parent, plm::Prompts& prompts);
