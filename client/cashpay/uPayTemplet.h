#pragma once
class TForm;
TForm* OpenPayTemplet();
