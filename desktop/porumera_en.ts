<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>AtomicFile</name>
    <message>
        <source>通常のファイルではありません。</source>
        <translation>It is not a regular file.</translation>
    </message>
    <message>
        <source>このフォルダーにはファイルを保存できません。</source>
        <translation>Files cannot be saved in this folder.</translation>
    </message>
    <message>
        <source>「%1」を保存できませんでした。
%2</source>
        <translation>Could not save &quot;%1&quot;.
%2</translation>
    </message>
    <message>
        <source>保存する前の内容を控えておくフォルダー「%1」に書き込めません。%2</source>
        <translation>Cannot write to the folder &quot;%1&quot;, where the contents before saving are kept. %2</translation>
    </message>
</context>
<context>
    <name>Bitmap</name>
    <message>
        <source>「%1」を読めません。通常のファイルではありません。</source>
        <translation>Cannot read &quot;%1&quot;. It is not a regular file.</translation>
    </message>
    <message>
        <source>画素の位置がヘッダーの中を指しています</source>
        <translation>The pixel data starts inside the header</translation>
    </message>
    <message>
        <source>画素の位置がファイルの終わりを越えています</source>
        <translation>The pixel data starts past the end of the file</translation>
    </message>
    <message>
        <source>ファイルが短すぎます</source>
        <translation>The file is too short</translation>
    </message>
    <message>
        <source>Windows ビットマップではありません</source>
        <translation>It is not a Windows bitmap</translation>
    </message>
    <message>
        <source>ヘッダーの大きさが未知のものです</source>
        <translation>The header has an unknown size</translation>
    </message>
    <message>
        <source>ヘッダーがファイルの終わりを越えています</source>
        <translation>The header runs past the end of the file</translation>
    </message>
    <message>
        <source>プレーン数が 1 ではありません</source>
        <translation>The number of planes is not 1</translation>
    </message>
    <message>
        <source>幅か高さがありえない値です</source>
        <translation>The width or height is impossible</translation>
    </message>
    <message>
        <source>対応していない色数です</source>
        <translation>The number of colours is not supported</translation>
    </message>
    <message>
        <source>ランレングス圧縮と色数が合いません</source>
        <translation>The run-length compression does not match the number of colours</translation>
    </message>
    <message>
        <source>ランレングス圧縮のビットマップは上から下には並べられません</source>
        <translation>A run-length compressed bitmap cannot be stored top-down</translation>
    </message>
    <message>
        <source>対応していない圧縮形式です</source>
        <translation>The compression is not supported</translation>
    </message>
    <message>
        <source>色のマスクがファイルの終わりを越えています</source>
        <translation>The colour masks run past the end of the file</translation>
    </message>
    <message>
        <source>パレットがありません</source>
        <translation>There is no palette</translation>
    </message>
    <message>
        <source>パレットがファイルの終わりを越えています</source>
        <translation>The palette runs past the end of the file</translation>
    </message>
    <message>
        <source>画像がデータで表せる大きさを超えています</source>
        <translation>The picture is larger than its data can hold</translation>
    </message>
    <message>
        <source>ファイルが途中で切れています</source>
        <translation>The file is cut short</translation>
    </message>
    <message>
        <source>ランレングス圧縮のデータが途中で切れています</source>
        <translation>The run-length compressed data is cut short</translation>
    </message>
    <message>
        <source>ランレングス圧縮の位置がファイルの終わりを越えています</source>
        <translation>A run-length position points past the end of the file</translation>
    </message>
    <message>
        <source>「%1」: %2</source>
        <translation>&quot;%1&quot;: %2</translation>
    </message>
</context>
<context>
    <name>BitmapWriter</name>
    <message>
        <source>画像が大きすぎてビットマップファイルにできません。</source>
        <translation>The picture is too large for a bitmap file.</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>使い方: porumera [画像ファイル]
        porumera --check-plugins [フォルダー]
        porumera --make-plugin 元のフォルダー [プラグインのフォルダー] [--force]
        porumera --help | --version

画像ファイル (BMP、JPEG、PNG) を開いて、光のスタンプを押して遊びます。
画像はパスか file:// で始まる URL で指定します。

  --check-plugins [フォルダー]  プラグインの説明ファイル (*.plp) を調べ、起動時に
                                どう読み込まれるかを表示します (ウィンドウは開きません)。
                                フォルダーを省くと、プログラムのプラグインフォルダーと
                                ユーザーのフォルダー ($XDG_DATA_HOME/porumera/plugin)
                                をこの順に調べます。
  --make-plugin 元のフォルダー [プラグインのフォルダー] [--force]
                                PNG 画像のフォルダーからプラグインを作り、調べた結果を
                                表示します (ウィンドウは開きません)。書き出し先を省くと
                                ユーザーのプラグインフォルダーに作ります。同じ名前の
                                ファイルは --force がなければ上書きしません。
  -h, --help                    この使い方を表示します。
  --version                     バージョンを表示します。

Qt の標準オプション (-platform など) も使えます。
</source>
        <translation>Usage: porumera [picture]
       porumera --check-plugins [folder]
       porumera --make-plugin source-folder [plug-in-folder] [--force]
       porumera --help | --version

Opens a picture (BMP, JPEG, PNG) to stamp patterns of light onto it.
The picture is given as a path or as a URL starting with file://.

  --check-plugins [folder]      Checks the plug-in descriptions (*.plp) and shows how
                                start-up would load them (no window opens).
                                Without a folder, the program&apos;s plug-in folder and the
                                user&apos;s folder ($XDG_DATA_HOME/porumera/plugin) are
                                checked, in that order.
  --make-plugin source-folder [plug-in-folder] [--force]
                                Makes a plug-in from a folder of PNG pictures and shows
                                the check of it (no window opens). Without a plug-in
                                folder, it is made in the user&apos;s plug-in folder. Files
                                of the same names are replaced only with --force.
  -h, --help                    Shows this usage.
  --version                     Shows the version.

Qt&apos;s standard options (-platform and the like) work as well.
</translation>
    </message>
    <message>
        <source>porumera: 不明なオプションです: %1</source>
        <translation>porumera: unknown option: %1</translation>
    </message>
</context>
<context>
    <name>FileReading</name>
    <message>
        <source>「%1」はフォルダーです</source>
        <translation>&quot;%1&quot; is a folder</translation>
    </message>
    <message>
        <source>「%1」は普通のファイルではありません</source>
        <translation>&quot;%1&quot; is not a regular file</translation>
    </message>
    <message>
        <source>「%1」は大きすぎます (%2 バイト、上限は %3 バイト)</source>
        <translation>&quot;%1&quot; is too large (%2 bytes; the limit is %3 bytes)</translation>
    </message>
    <message>
        <source>「%1」は大きすぎます (上限は %2 バイト)</source>
        <translation>&quot;%1&quot; is too large (the limit is %2 bytes)</translation>
    </message>
</context>
<context>
    <name>PaletteAccessible</name>
    <message>
        <source>ツール %1</source>
        <translation>Tool %1</translation>
    </message>
    <message>
        <source>前のページ</source>
        <translation>Previous page</translation>
    </message>
    <message>
        <source>次のページ</source>
        <translation>Next page</translation>
    </message>
    <message>
        <source>バリエーション %1</source>
        <translation>Variant %1</translation>
    </message>
    <message>
        <source>透明度</source>
        <translation>Opacity</translation>
    </message>
    <message>
        <source>大きさ</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>開く</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>ペア</source>
        <translation>Pair</translation>
    </message>
    <message>
        <source>不透明度 %1</source>
        <translation>Opacity %1</translation>
    </message>
    <message>
        <source>大きさ %1</source>
        <translation>Size %1</translation>
    </message>
    <message>
        <source>前のページのツールを表示します</source>
        <translation>Shows the previous page of tools</translation>
    </message>
    <message>
        <source>次のページのツールを表示します</source>
        <translation>Shows the next page of tools</translation>
    </message>
    <message>
        <source>: 入れたスイッチの合計 (0〜7) で模様のバリエーションを選びます</source>
        <translation>: the switches turned on add up to the pattern&apos;s variant (0 to 7)</translation>
    </message>
    <message>
        <source>画像ファイルを開きます</source>
        <translation>Opens a picture file</translation>
    </message>
    <message>
        <source>画像をファイルに保存します</source>
        <translation>Saves the picture to a file</translation>
    </message>
    <message>
        <source>ペア: 2 つのツールを選んで一度に押します</source>
        <translation>Pair: choose two tools and stamp both at once</translation>
    </message>
</context>
<context>
    <name>PictureCodec</name>
    <message>
        <source>JPEG で保存できるのは幅と高さが 65500 画素までの画像です。</source>
        <translation>JPEG can hold pictures of at most 65500 pixels in width and height.</translation>
    </message>
    <message>
        <source>画像をファイルに書き出す形に変換できませんでした。</source>
        <translation>The picture could not be converted into the form the file is written in.</translation>
    </message>
    <message>
        <source>WebP で保存できるのは幅と高さが 16383 画素までの画像です。</source>
        <translation>WebP can hold pictures of at most 16383 pixels in width and height.</translation>
    </message>
</context>
<context>
    <name>PictureDialogs</name>
    <message>
        <source>画像ファイルを開く</source>
        <translation>Open a picture</translation>
    </message>
    <message>
        <source>画像ファイルを保存する</source>
        <translation>Save the picture</translation>
    </message>
    <message>
        <source>「%1」は既にあります。置き換えますか？</source>
        <translation>&quot;%1&quot; already exists. Replace it?</translation>
    </message>
    <message>
        <source>保存の確認</source>
        <translation>Confirm save</translation>
    </message>
    <message>
        <source>ビットマップイメージ(*.bmp)|*.bmp|JPEGイメージ(*.jpg;*.jpeg)|*.jpg;*.jpeg|全てのファイル|*.jpg;*.jpeg;*.bmp;*.png;*.webp|PNGイメージ(*.png)|*.png|WebPイメージ(*.webp)|*.webp</source>
        <translation>Bitmap image (*.bmp)|*.bmp|JPEG image (*.jpg;*.jpeg)|*.jpg;*.jpeg|All files|*.jpg;*.jpeg;*.bmp;*.png;*.webp|PNG image (*.png)|*.png|WebP image (*.webp)|*.webp</translation>
    </message>
    <message>
        <source>ビットマップイメージ(*.bmp)|*.bmp|JPEGイメージ(*.jpg;*.jpeg)|*.jpg;*.jpeg|PNGイメージ(*.png)|*.png|WebPイメージ(*.webp)|*.webp</source>
        <translation>Bitmap image (*.bmp)|*.bmp|JPEG image (*.jpg;*.jpeg)|*.jpg;*.jpeg|PNG image (*.png)|*.png|WebP image (*.webp)|*.webp</translation>
    </message>
    <message>
        <source>アニメーションWebP(*.webp)</source>
        <translation>Animated WebP (*.webp)</translation>
    </message>
    <message>
        <source>アニメーションPNG(*.png)</source>
        <translation>Animated PNG (*.png)</translation>
    </message>
    <message>
        <source>アニメーションGIF(*.gif)</source>
        <translation>Animated GIF (*.gif)</translation>
    </message>
</context>
<context>
    <name>PluginCheck</name>
    <message>
        <source> 「%1」</source>
        <translation> &quot;%1&quot;</translation>
    </message>
    <message>
        <source>ファイルがありません</source>
        <translation>The file is missing</translation>
    </message>
    <message>
        <source>プラグインフォルダーの外のファイルを指しています</source>
        <translation>It names a file outside the plug-in folder</translation>
    </message>
    <message>
        <source>名前が UTF-8 でも Shift-JIS でもありません</source>
        <translation>The name is neither UTF-8 nor Shift-JIS</translation>
    </message>
    <message>
        <source>ビットマップとして読めません: %1</source>
        <translation>Cannot be read as a bitmap: %1</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>追加されません: 説明ファイルを読めません: %1</source>
        <translation>not added: the description cannot be read: %1</translation>
    </message>
    <message>
        <source>追加されません: 7 つのファイルのうち %1 がありません</source>
        <translation>not added: of the 7 files, %1 missing</translation>
    </message>
    <message>
        <source>追加されません: 上限の %1 セットに達しています</source>
        <translation>not added: the limit of %1 sets is reached</translation>
    </message>
    <message>
        <source>追加されません: %1 をビットマップとして読めません</source>
        <translation>not added: %1 cannot be read as bitmaps</translation>
    </message>
    <message>
        <source>  ツール %1: %2</source>
        <translation>  Tool %1: %2</translation>
    </message>
    <message>
        <source>減算用の模様を持つ動くツール</source>
        <translation>an animated tool with subtractive patterns</translation>
    </message>
    <message>
        <source>減算用の模様を持つ一コマのツール</source>
        <translation>a single-frame tool with subtractive patterns</translation>
    </message>
    <message>
        <source>動くツール</source>
        <translation>an animated tool</translation>
    </message>
    <message>
        <source>一コマのツール</source>
        <translation>a single-frame tool</translation>
    </message>
    <message>
        <source>    シート %1、模様 %2 が %3 個 (%4には %5 個必要)</source>
        <translation>    Sheet %1, %3 patterns of %2 (%4 needs %5)</translation>
    </message>
    <message>
        <source>: 足りないため、模様 %1〜%2 は何も描きません</source>
        <translation>: too few, so patterns %1 to %2 draw nothing</translation>
    </message>
    <message>
        <source>プラグインフォルダー「%1」: ありません</source>
        <translation>Plug-in folder &quot;%1&quot;: not there</translation>
    </message>
    <message>
        <source>プラグインフォルダー「%1」: フォルダーとして読めません</source>
        <translation>Plug-in folder &quot;%1&quot;: cannot be read as a folder</translation>
    </message>
    <message>
        <source>プラグインフォルダー「%1」: フォルダーとして読めません: %2</source>
        <translation>Plug-in folder &quot;%1&quot;: cannot be read as a folder: %2</translation>
    </message>
    <message>
        <source>プラグインフォルダー「%1」</source>
        <translation>Plug-in folder &quot;%1&quot;</translation>
    </message>
    <message>
        <source>説明ファイル (*.plp) がありません</source>
        <translation>No descriptions (*.plp)</translation>
    </message>
    <message>
        <source>「%1」: パレットの %2 ページ目に追加されます (最大 %3 ページ)</source>
        <translation>&quot;%1&quot;: added as page %2 of the palette (at most %3 pages)</translation>
    </message>
    <message>
        <source>「%1」: %2</source>
        <translation>&quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>  ページ: %1</source>
        <translation>  Page: %1</translation>
    </message>
</context>
<context>
    <name>PluginMaker</name>
    <message>
        <source>題名「%1」は幅 %2 ピクセルで、題名の帯（幅 %3 ピクセル）に収まりません。はみ出た部分は描かれません</source>
        <translation>the title &quot;%1&quot; is %2 pixels wide and does not fit in the title band (%3 pixels wide). What sticks out is not drawn</translation>
    </message>
    <message>
        <source>題名「%1」には日本語ゴシック体（%2）で描けない文字があります: %3</source>
        <translation>the title &quot;%1&quot; has characters the Japanese Gothic font (%2) cannot draw: %3</translation>
    </message>
    <message>
        <source>使い方: porumera --make-plugin 元のフォルダー [プラグインのフォルダー] [--force]</source>
        <translation>Usage: porumera --make-plugin source-folder [plug-in-folder] [--force]</translation>
    </message>
    <message>
        <source>プラグインを作れません: %1</source>
        <translation>Cannot make the plug-in: %1</translation>
    </message>
    <message>
        <source>プラグインを作れません: 元のフォルダーの名前からファイル名を決められません</source>
        <translation>Cannot make the plug-in: no file name can be made from the source folder&apos;s name</translation>
    </message>
    <message>
        <source>警告: %1</source>
        <translation>Warning: %1</translation>
    </message>
    <message>
        <source>プラグインを作れません: フォルダー %1 を作れません</source>
        <translation>Cannot make the plug-in: the folder %1 cannot be made</translation>
    </message>
    <message>
        <source>プラグインを作れません: %1 に同じ名前のファイルがあります（上書きするには --force）:</source>
        <translation>Cannot make the plug-in: %1 has files of the same names (--force to replace them):</translation>
    </message>
    <message>
        <source>プラグインを書き出せません: %1</source>
        <translation>Cannot write the plug-in: %1</translation>
    </message>
    <message>
        <source>（書きかけのファイルは消しました。フォルダーにあったファイルはそのままです）</source>
        <translation>(The files partly written were removed. The files that were in the folder are as they were.)</translation>
    </message>
    <message>
        <source>書き出しました: %1</source>
        <translation>Written: %1</translation>
    </message>
</context>
<context>
    <name>PluginScan</name>
    <message>
        <source>%1: %2 画素を超えています</source>
        <translation>%1: more than %2 pixels</translation>
    </message>
</context>
<context>
    <name>PluginSource</name>
    <message>
        <source>ファイルがありません</source>
        <translation>the file is missing</translation>
    </message>
    <message>
        <source>ファイルを読み込めません</source>
        <translation>the file cannot be read</translation>
    </message>
    <message>
        <source>PNG 画像ではありません</source>
        <translation>it is not a PNG picture</translation>
    </message>
    <message>
        <source>画像のデータが壊れています</source>
        <translation>the picture data is damaged</translation>
    </message>
    <message>
        <source>%1 を PNG 画像として読めません（%2）</source>
        <translation>%1 cannot be read as a PNG picture (%2)</translation>
    </message>
    <message>
        <source>%1 は大きすぎて読めません: %2×%3 画素です（読めるのは %4 画素まで）</source>
        <translation>%1 is too large to read: it is %2×%3 pixels (at most %4 pixels can be read)</translation>
    </message>
    <message>
        <source>%1 は大きすぎて読めません: %2×%3 画素で、読むには %4 MB のメモリが要ります（使えるのは %5 MB まで）</source>
        <translation>%1 is too large to read: it is %2×%3 pixels and needs %4 MB of memory to read (at most %5 MB may be used)</translation>
    </message>
    <message>
        <source>%1 がありません</source>
        <translation>%1 is missing</translation>
    </message>
    <message>
        <source>%1 に variantN.png と variantN フォルダーが混在しています</source>
        <translation>%1 mixes variantN.png files and variantN folders</translation>
    </message>
    <message>
        <source>%1 フォルダーがありません</source>
        <translation>the folder %1 is missing</translation>
    </message>
    <message>
        <source>%1 に variant1.png（一コマのツール）も variant1 フォルダー（動くツール）もありません</source>
        <translation>%1 has neither variant1.png (a single-frame tool) nor a variant1 folder (an animated tool)</translation>
    </message>
    <message>
        <source>%1/variant1 フォルダーがありません</source>
        <translation>the folder %1/variant1 is missing</translation>
    </message>
    <message>
        <source>%1 は一コマのツールなので、variant1.png … variant8.png を置いてください</source>
        <translation>%1 is a single-frame tool: put variant1.png … variant8.png in it</translation>
    </message>
    <message>
        <source>%1: 動くツールの減算パターンは variant8 だけを置けます（バリエーション N の減算にはバリエーション N+1 のコマが使われます）</source>
        <translation>%1: an animated tool may have subtractive patterns for variant8 only (variant N is subtracted with the frames of variant N+1)</translation>
    </message>
    <message>
        <source>%1 を読めません</source>
        <translation>%1 cannot be read</translation>
    </message>
    <message>
        <source>元のフォルダー %1 がありません</source>
        <translation>the source folder %1 is missing</translation>
    </message>
    <message>
        <source>title.txt がありません</source>
        <translation>title.txt is missing</translation>
    </message>
    <message>
        <source>title.txt の題名（最初の行）が空です</source>
        <translation>the title in title.txt (its first line) is empty</translation>
    </message>
    <message>
        <source>size.txt には模様の幅と高さを「200 200」のように書いてください（%1〜%2）</source>
        <translation>write the width and height of the patterns in size.txt as in &quot;200 200&quot; (%1 to %2)</translation>
    </message>
</context>
<context>
    <name>PorumeraApplication</name>
    <message>
        <source>メモリが足りません。</source>
        <translation>Out of memory.</translation>
    </message>
    <message>
        <source>予期しないエラーが起きました。</source>
        <translation>An unexpected error occurred.</translation>
    </message>
</context>
<context>
    <name>Prompts</name>
    <message>
        <source>フォルダー</source>
        <translation>Folder</translation>
    </message>
</context>
<context>
    <name>RecoveryOffer</name>
    <message>
        <source>「%1」の保存が途中で止まりました。保存する前の内容が残っています。
元に戻しますか？（いいえ: 残っている内容を削除します。キャンセル: 次の起動時にもう一度尋ねます）</source>
        <translation>Saving &quot;%1&quot; stopped before it was done. The contents from before the save are kept.
Restore them? (No: the kept contents are deleted. Cancel: you are asked again at the next start.)</translation>
    </message>
    <message>
        <source>確認</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
</context>
<context>
    <name>SaveRecovery</name>
    <message>
        <source>残っていた内容が読めません。</source>
        <translation>The kept contents cannot be read.</translation>
    </message>
</context>
<context>
    <name>SystemErrorText</name>
    <message>
        <source>ファイル名が長すぎます。</source>
        <translation>The file name is too long.</translation>
    </message>
    <message>
        <source>パスの途中にフォルダーでないものがあります。</source>
        <translation>Part of the path is not a folder.</translation>
    </message>
    <message>
        <source>シンボリックリンクが循環しています。</source>
        <translation>The symbolic links go round in a loop.</translation>
    </message>
    <message>
        <source>ディスクが見つかりません（取り外された可能性があります）。</source>
        <translation>The disk cannot be found (it may have been removed).</translation>
    </message>
    <message>
        <source>ファイルが使用中です。</source>
        <translation>The file is in use.</translation>
    </message>
    <message>
        <source>ファイルが大きすぎます。</source>
        <translation>The file is too large.</translation>
    </message>
    <message>
        <source>メモリが足りません。</source>
        <translation>Out of memory.</translation>
    </message>
    <message>
        <source>開いているファイルが多すぎます。</source>
        <translation>Too many files are open.</translation>
    </message>
    <message>
        <source>ネットワーク上のファイルが見つからなくなりました。</source>
        <translation>The file on the network can no longer be found.</translation>
    </message>
    <message>
        <source>ネットワーク上のファイルに届きません。</source>
        <translation>The file on the network cannot be reached.</translation>
    </message>
    <message>
        <source>%1（エラー番号 %2）。</source>
        <translation>%1 (error number %2).</translation>
    </message>
    <message>
        <source>読む権限がありません。</source>
        <translation>You have no permission to read it.</translation>
    </message>
    <message>
        <source>ファイルがありません。</source>
        <translation>The file does not exist.</translation>
    </message>
    <message>
        <source>ファイルではなくフォルダーです。</source>
        <translation>It is a folder, not a file.</translation>
    </message>
    <message>
        <source>ディスクからの読み込みに失敗しました（ディスクが取り外された可能性があります）。</source>
        <translation>Reading from the disk failed (the disk may have been removed).</translation>
    </message>
    <message>
        <source>読み込みに失敗しました</source>
        <translation>Reading failed</translation>
    </message>
    <message>
        <source>ディスクの空き容量が足りません。</source>
        <translation>There is not enough free space on the disk.</translation>
    </message>
    <message>
        <source>書き込む権限がありません。</source>
        <translation>You have no permission to write it.</translation>
    </message>
    <message>
        <source>読み取り専用のファイルシステムです。</source>
        <translation>The file system is read-only.</translation>
    </message>
    <message>
        <source>同じ名前のフォルダーがあります。</source>
        <translation>A folder of the same name exists.</translation>
    </message>
    <message>
        <source>保存先のフォルダーがありません。</source>
        <translation>The folder to save in does not exist.</translation>
    </message>
    <message>
        <source>ディスクへの書き込みに失敗しました（ディスクが取り外された可能性があります）。</source>
        <translation>Writing to the disk failed (the disk may have been removed).</translation>
    </message>
    <message>
        <source>書き込みに失敗しました</source>
        <translation>Writing failed</translation>
    </message>
    <message>
        <source>「%1」を読めません。%2</source>
        <translation>Cannot read &quot;%1&quot;. %2</translation>
    </message>
</context>
<context>
    <name>TFormAbout</name>
    <message>
        <source>バージョン情報</source>
        <translation>About</translation>
    </message>
</context>
<context>
    <name>THTLabel</name>
    <message>
        <source>開く(&amp;O)</source>
        <translation>&amp;Open</translation>
    </message>
    <message>
        <source>コピー(&amp;C)</source>
        <translation>&amp;Copy</translation>
    </message>
</context>
<context>
    <name>TMainForm</name>
    <message>
        <source>編集中の画像を保存しますか</source>
        <translation>Save the picture you are editing?</translation>
    </message>
    <message>
        <source>確認</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>「%1」が見つかりません</source>
        <translation>&quot;%1&quot; cannot be found</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>保存する画像がありません</source>
        <translation>There is no picture to save</translation>
    </message>
    <message>
        <source>画像が大きすぎるため、メモリが足りず開けません</source>
        <translation>The picture is too large: there is not enough memory to open it</translation>
    </message>
    <message>
        <source>開けないファイル形式です</source>
        <translation>This file format cannot be opened</translation>
    </message>
    <message>
        <source>このファイルは元の大きさ %1 の画像です。
置き換えると %2 に縮小され、元の大きさには戻せません。</source>
        <translation>This file is the picture at its original size, %1.
Replacing it reduces it to %2, and the original size cannot be restored.</translation>
    </message>
    <message>
        <source>必要なファイルが揃っていません. 詳しくはマニュアルをご確認ください.</source>
        <translation>Some of the files needed are missing. See the manual for details.</translation>
    </message>
    <message>
        <source>必要なファイルの読込に失敗しました.</source>
        <translation>Reading the files needed failed.</translation>
    </message>
    <message>
        <source>終了します</source>
        <translation>Exiting</translation>
    </message>
    <message>
        <source>元に戻す(&amp;U)</source>
        <translation>&amp;Undo</translation>
    </message>
    <message>
        <source>やり直し(&amp;R)</source>
        <translation>&amp;Redo</translation>
    </message>
    <message>
        <source>ホイールは透明度(&amp;T)</source>
        <translation>Wheel changes opaci&amp;ty</translation>
    </message>
    <message>
        <source>ホイールは縮尺率(&amp;S)</source>
        <translation>Wheel changes &amp;stamp size</translation>
    </message>
    <message>
        <source>コピー(&amp;C)</source>
        <translation>&amp;Copy</translation>
    </message>
    <message>
        <source>貼り付け(&amp;P)</source>
        <translation>&amp;Paste</translation>
    </message>
    <message>
        <source>(クリップボード)</source>
        <translation>(Clipboard)</translation>
    </message>
    <message>
        <source>バージョン情報(&amp;A)</source>
        <translation>&amp;About</translation>
    </message>
    <message>
        <source>終了(&amp;X)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>基本セット読み込み中</source>
        <translation>Loading the basic sets</translation>
    </message>
    <message>
        <source>プラグイン読込開始</source>
        <translation>Loading plug-ins</translation>
    </message>
    <message>
        <source>プラグイン読み込み中 -\%1</source>
        <translation>Loading plug-in -\%1</translation>
    </message>
    <message>
        <source>プラグイン読込完了</source>
        <translation>Plug-ins loaded</translation>
    </message>
    <message>
        <source>アニメーションを保存しています…</source>
        <translation>Saving the animation…</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
</context>
</TS>
