<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en_US">
<context>
    <name>SSDZelvane</name>
    <message id="zel-242">
        <source>Drive Info</source>
        <translation>ドライブ情報</translation>
    </message>
    <message id="zel-243">
        <source>Diagnostics</source>
        <translation>診断</translation>
    </message>
    <message id="zel-244">
        <source>Utilities</source>
        <translation>ユーティリティ</translation>
    </message>
    <message id="zel-245">
        <source>System 
Optimization</source>
        <translation>システム
最適化</translation>
    </message>
    <message id="zel-246">
        <source>System Info</source>
        <translation>システム情報</translation>
    </message>
    <message id="zel-247">
        <source>There is a process running! Any action is not allowed!</source>
        <translation>処理を実行中です。完了するまで操作できません。</translation>
    </message>
    <message id="zel-248">
        <source>Model</source>
        <translation>モデル</translation>
    </message>
    <message id="zel-249">
        <source>Firmware version</source>
        <translation>ファームウェア バージョン</translation>
    </message>
    <message id="zel-250">
        <source>Serial number</source>
        <translation>シリアル番号</translation>
    </message>
    <message id="zel-251">
        <source>WWN</source>
        <translation>WWN</translation>
    </message>
    <message id="zel-252">
        <source>Connection speed</source>
        <translation>接続速度</translation>
    </message>
    <message id="zel-253">
        <source>Logical Drive Info</source>
        <translation>論理ドライブ情報</translation>
    </message>
    <message id="zel-254">
        <source>Drive Health</source>
        <translation>健康状態</translation>
    </message>
    <message id="zel-255">
        <source>Estimated Life Remaining</source>
        <translation>推定残り寿命</translation>
    </message>
    <message id="zel-256">
        <source>Total Bytes Written</source>
        <translation>総書き込み量</translation>
    </message>
    <message id="zel-257">
        <source>Current Temperature</source>
        <translation>現在の温度</translation>
    </message>
    <message id="zel-258">
        <source>Drive Details</source>
        <translation>ドライブの詳細</translation>
    </message>
    <message id="zel-259">
        <source>SMART Details</source>
        <translation>SMART の詳細</translation>
    </message>
    <message id="zel-260">
        <source>There is no recognized partition.</source>
        <translation>認識できるパーティションがありません。</translation>
    </message>
    <message id="zel-261">
        <source>Quick Diagnostics Scan</source>
        <translation>クイック診断スキャン</translation>
    </message>
    <message id="zel-262">
        <source>Full Diagnostics Scan</source>
        <translation>フル診断スキャン</translation>
    </message>
    <message id="zel-263">
        <source>Runs the drive's short SMART self-test, which checks the drive's main components. It takes about two minutes; you can keep using the computer meanwhile.</source>
        <translation>ドライブの SMART ショート セルフテストを実行し、主要な部分を検査します。所要時間は約 2 分で、その間もコンピューターを使用できます。</translation>
    </message>
    <message id="zel-264">
        <source>Runs the drive's extended SMART self-test, which also reads the whole storage area. It can take an hour or more, depending on the drive's capacity.</source>
        <translation>ドライブの SMART 拡張セルフテストを実行し、記憶領域全体も読み取ります。ドライブの容量によっては 1 時間以上かかることがあります。</translation>
    </message>
    <message id="zel-265">
        <source>Driver Version:</source>
        <translation>ドライバー バージョン:</translation>
    </message>
    <message id="zel-266">
        <source>Run</source>
        <translation>実行</translation>
    </message>
    <message id="zel-267">
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message id="zel-268">
        <source>Diagnotics quick scan is done successsfully!</source>
        <translation>クイック診断スキャンが正常に完了しました。</translation>
    </message>
    <message id="zel-269">
        <source>Diagnotics quick scan is aborted!</source>
        <translation>クイック診断スキャンは中止されました。</translation>
    </message>
    <message id="zel-270">
        <source>Diagnotics quick scan fails!</source>
        <translation>クイック診断スキャンに失敗しました。</translation>
    </message>
    <message id="zel-271">
        <source>Diagnotics full scan is done successsfully!</source>
        <translation>フル診断スキャンが正常に完了しました。</translation>
    </message>
    <message id="zel-272">
        <source>Diagnotics full scan is aborted!</source>
        <translation>フル診断スキャンは中止されました。</translation>
    </message>
    <message id="zel-273">
        <source>Diagnotics full scan fails!</source>
        <translation>フル診断スキャンに失敗しました。</translation>
    </message>
    <message id="zel-274">
        <source>Zelvane Version:</source>
        <translation>Zelvane バージョン:</translation>
    </message>
    <message id="zel-275">
        <source>Operating System:</source>
        <translation>オペレーティング システム:</translation>
    </message>
    <message id="zel-276">
        <source>CPU:</source>
        <translation>プロセッサ:</translation>
    </message>
    <message id="zel-277">
        <source>Usable RAM (MB):</source>
        <translation>使用可能なメモリ (MB):</translation>
    </message>
    <message id="zel-278">
        <source>Base Board Vendor:</source>
        <translation>マザーボードのメーカー:</translation>
    </message>
    <message id="zel-279">
        <source>Base Board Model:</source>
        <translation>マザーボードのモデル:</translation>
    </message>
    <message id="zel-280">
        <source>SSD Optimization</source>
        <translation>SSD 最適化</translation>
    </message>
    <message id="zel-281">
        <source>Auto schedule the SSD optimization</source>
        <translation>SSD 最適化を自動でスケジュール</translation>
    </message>
    <message id="zel-282">
        <source>This function performs a Trim command on the selected SSD. The run time is several minutes. It needs a partition to execute.</source>
        <translation>選択した SSD に Trim コマンドを実行します。実行には数分かかります。パーティションが必要です。</translation>
    </message>
    <message id="zel-283">
        <source>OS Optimization</source>
        <translation>OS 最適化</translation>
    </message>
    <message id="zel-284">
        <source>Basic</source>
        <translation>基本</translation>
    </message>
    <message id="zel-285">
        <source>Advance</source>
        <translation>高度</translation>
    </message>
    <message id="zel-286">
        <source>Restore</source>
        <translation>元に戻す</translation>
    </message>
    <message id="zel-287">
        <source>Apply</source>
        <translation>適用</translation>
    </message>
    <message id="zel-288">
        <source>Optimize Option:</source>
        <translation>最適化オプション:</translation>
    </message>
    <message id="zel-289">
        <source>SSD Optimization is done!</source>
        <translation>SSD の最適化が完了しました。</translation>
    </message>
    <message id="zel-290">
        <source>SSD Optimization is running!</source>
        <translation>SSD の最適化を実行中です。</translation>
    </message>
    <message id="zel-291">
        <source>OS Optimization is running!</source>
        <translation>OS の最適化を実行中です。</translation>
    </message>
    <message id="zel-292">
        <source>Restore OS Optimization items is done.</source>
        <translation>OS 最適化の項目を元に戻しました。</translation>
    </message>
    <message id="zel-293">
        <source>Apply OS Optimization is done.</source>
        <translation>OS 最適化を適用しました。</translation>
    </message>
    <message id="zel-294">
        <source>Security Erase</source>
        <translation>セキュア消去</translation>
    </message>
    <message id="zel-295">
        <source>Firmware Update</source>
        <translation>ファームウェア更新</translation>
    </message>
    <message id="zel-296">
        <source>Zelvane Upgrade</source>
        <translation>Zelvane の更新</translation>
    </message>
    <message id="zel-297">
        <source>Export Log</source>
        <translation>ログのエクスポート</translation>
    </message>
    <message id="zel-298">
        <source>Security Erase returns the selected SSD to its factory performance: the drive's own erase command clears every block. All data on the drive is lost and cannot be recovered. The drive must not be the system drive and must hold no partition.</source>
        <translation>セキュア消去は、選択した SSD を工場出荷時の性能に戻します。ドライブ自身の消去コマンドですべてのブロックを消去します。ドライブ上のデータはすべて失われ、復元できません。システム ドライブではなく、パーティションがないドライブが対象です。</translation>
    </message>
    <message id="zel-299">
        <source>Drive Detail Information:</source>
        <translation>ドライブの詳細情報:</translation>
    </message>
    <message id="zel-300">
        <source>SMART Detail Information:</source>
        <translation>SMART の詳細情報:</translation>
    </message>
    <message id="zel-301">
        <source>Set Password command fail.</source>
        <translation>パスワード設定コマンドが失敗しました。</translation>
    </message>
    <message id="zel-302">
        <source>Error</source>
        <translation>エラー</translation>
    </message>
    <message id="zel-303">
        <source>Security Erase Prepare command fail.</source>
        <translation>セキュア消去準備コマンドが失敗しました。</translation>
    </message>
    <message id="zel-304">
        <source>Security Erase command fail.</source>
        <translation>セキュア消去コマンドが失敗しました。</translation>
    </message>
    <message id="zel-305">
        <source>Flush Cache command fail.</source>
        <translation>キャッシュ フラッシュ コマンドが失敗しました。</translation>
    </message>
    <message id="zel-306">
        <source>Win 8 or above not support security erase!</source>
        <translation>Win 8 以降ではセキュア消去を使用できません。</translation>
    </message>
    <message id="zel-307">
        <source>Non-QUARN Product.</source>
        <translation>QUARN 製品ではありません。</translation>
    </message>
    <message id="zel-308">
        <source>This SSD is system drive and it can't do security erase.</source>
        <translation>この SSD はシステム ドライブのため、セキュア消去できません。</translation>
    </message>
    <message id="zel-309">
        <source>This SSD has some partitions, please delete all partitions before do security erase.</source>
        <translation>この SSD にはパーティションがあります。セキュア消去の前にすべてのパーティションを削除してください。</translation>
    </message>
    <message id="zel-310">
        <source>Target drive is frozen. Can't do security erase. Please try to hot plug the drive.</source>
        <translation>対象ドライブはフリーズ状態のため、セキュア消去できません。ドライブをホットプラグしてみてください。</translation>
    </message>
    <message id="zel-311">
        <source>Target drive is locked.</source>
        <translation>対象ドライブはロックされています。</translation>
    </message>
    <message id="zel-312">
        <source>The operation will erase all data. Are you sure to do it?</source>
        <translation>この操作はすべてのデータを消去します。実行してもよろしいですか？</translation>
    </message>
    <message id="zel-313">
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message id="zel-314">
        <source>The last warning. Are you sure to do security erase?</source>
        <translation>最終確認です。セキュア消去を実行してもよろしいですか？</translation>
    </message>
    <message id="zel-316">
        <source>Export log file done.</source>
        <translation>ログ ファイルをエクスポートしました。</translation>
    </message>
    <message id="zel-317">
        <source>Security Erase done. Please reboot system.</source>
        <translation>セキュア消去が完了しました。システムを再起動してください。</translation>
    </message>
    <message id="zel-318">
        <source>Done</source>
        <translation>完了</translation>
    </message>
    <message id="zel-319">
        <source>Decrypt Log</source>
        <translation>ログの復号</translation>
    </message>
    <message id="zel-320">
        <source>Decrypt Log Done!</source>
        <translation>ログを復号しました。</translation>
    </message>
    <message id="zel-321">
        <source>Item</source>
        <translation>項目</translation>
    </message>
    <message id="zel-322">
        <source>Value</source>
        <translation>値</translation>
    </message>
    <message id="zel-323">
        <source>Description</source>
        <translation>説明</translation>
    </message>
    <message id="zel-324">
        <source>BIOS Version</source>
        <translation>BIOS バージョン</translation>
    </message>
    <message id="zel-325">
        <source>Not Support Security Command, Can't do security erase!</source>
        <translation>セキュリティ コマンドに対応していないため、セキュア消去できません。</translation>
    </message>
    <message id="zel-326">
        <source>Prefetch / Automatic Defragmentation. You can refer to user guide for more detail.</source>
        <translation>プリフェッチ / 自動デフラグ。詳しくはユーザー ガイドを参照してください。</translation>
    </message>
    <message id="zel-327">
        <source>Superfetch / Prefetch / Automatic Defragmentation. You can refer to user guide for more detail.</source>
        <translation>Superfetch / プリフェッチ / 自動デフラグ。詳しくはユーザー ガイドを参照してください。</translation>
    </message>
    <message id="zel-328">
        <source>Automatic Defragmentation / Large System Cache / Prefetch. You can refer to user guide for more detail.</source>
        <translation>自動デフラグ / 大容量システム キャッシュ / プリフェッチ。詳しくはユーザー ガイドを参照してください。</translation>
    </message>
    <message id="zel-329">
        <source>Automatic Defragmentation / Hibernation / NTFS Memory Usage / Large System Cache / Superfetch / Prefetch / System Files in Memory. You can refer to user guide for more detail.</source>
        <translation>自動デフラグ / 休止状態 / NTFS のメモリ使用量 / 大容量システム キャッシュ / Superfetch / プリフェッチ / システム ファイルのメモリ常駐。詳しくはユーザー ガイドを参照してください。</translation>
    </message>
    <message id="zel-330">
        <source>System Optimization</source>
        <translation>システム最適化</translation>
    </message>
    <message id="zel-331">
        <source>Target drive has been enabled security.</source>
        <translation>対象ドライブではセキュリティ機能が有効になっています。</translation>
    </message>
    <message id="zel-332">
        <source>R/W Cmd Ratio</source>
        <translation>読み書きコマンド比率</translation>
    </message>
    <message id="zel-333">
        <source>ATA Command Summary</source>
        <translation>ATA コマンドの概要</translation>
    </message>
    <message id="zel-334">
        <source>512 Byte</source>
        <translation>512 バイト</translation>
    </message>
    <message id="zel-335">
        <source>4 KB</source>
        <translation>4 KB</translation>
    </message>
    <message id="zel-336">
        <source>64 KB</source>
        <translation>64 KB</translation>
    </message>
    <message id="zel-338">
        <source>32 KB</source>
        <translation>32 KB</translation>
    </message>
    <message id="zel-340">
        <source>Stopping Zelvane Service, all operations are not allowed in the mean time!</source>
        <translation>Zelvane サービスを停止しています。完了するまで他の操作はできません。</translation>
    </message>
    <message id="zel-341">
        <source>Zelvane Service is stopped successfully!</source>
        <translation>Zelvane サービスを停止しました。</translation>
    </message>
    <message id="zel-342">
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message id="zel-343">
        <source>Hex</source>
        <translation>16 進</translation>
    </message>
    <message id="zel-344">
        <source>Current</source>
        <translation>現在値</translation>
    </message>
    <message id="zel-345">
        <source>Worst</source>
        <translation>最悪値</translation>
    </message>
    <message id="zel-346">
        <source>Threshold</source>
        <translation>しきい値</translation>
    </message>
    <message id="zel-347">
        <source>Raw</source>
        <translation>生の値</translation>
    </message>
    <message id="zel-348">
        <source>Please upgrade your Zelvane software to the latest version.</source>
        <translation>Zelvane ソフトウェアを最新バージョンにアップグレードしてください。</translation>
    </message>
    <message id="zel-349">
        <source>Firmware upgrade is complete. Please reboot the system to activate the new firmware.</source>
        <translation>ファームウェアの更新が完了しました。新しいファームウェアを有効にするには、システムを再起動してください。</translation>
    </message>
    <message id="zel-350">
        <source>Firmware upgrade failed.</source>
        <translation>ファームウェアの更新に失敗しました。</translation>
    </message>
    <message id="zel-351">
        <source>Connection to server failed. Please make certain you have an internet connection and try again.</source>
        <translation>サーバーに接続できませんでした。インターネットに接続されていることを確認して、もう一度お試しください。</translation>
    </message>
    <message id="zel-352">
        <source>You already have the latest firmware version.</source>
        <translation>ファームウェアはすでに最新バージョンです。</translation>
    </message>
    <message id="zel-354">
        <source>You already have the latest firmware version.</source>
        <translation>ファームウェアはすでに最新バージョンです。</translation>
    </message>
    <message id="zel-355">
        <source>Firmware download failed. Please try downloading again.</source>
        <translation>ファームウェアのダウンロードに失敗しました。もう一度ダウンロードしてください。</translation>
    </message>
    <message id="zel-356">
        <source>You already have the latest version of Zelvane.</source>
        <translation>Zelvane はすでに最新バージョンです。</translation>
    </message>
    <message id="zel-357">
        <source>This is not an QUARN product!</source>
        <translation>QUARN の製品ではありません。</translation>
    </message>
    <message id="zel-358">
        <source>Please upgrade firmware manually from the downloaded package.</source>
        <translation>ダウンロードしたパッケージからファームウェアを手動で更新してください。</translation>
    </message>
    <message id="zel-359">
        <source>You already have the latest firmware version.</source>
        <translation>ファームウェアはすでに最新バージョンです。</translation>
    </message>
    <message id="zel-360">
        <source>No available SATA disk! Try using a windows AHCI driver for SATA controllers. This window will quit.</source>
        <translation>使用可能な SATA ディスクがありません。SATA コントローラーに Windows の AHCI ドライバーを使用してみてください。このウィンドウは終了します。</translation>
    </message>
    <message id="zel-362">
        <source>Firmware upgrade is not supported on IDE and RAID mode.</source>
        <translation>IDE モードおよび RAID モードでは、ファームウェアの更新はサポートされていません。</translation>
    </message>
    <message id="zel-363">
        <source>Scheduled Trim performs trim function automatically by user specified interval.</source>
        <translation>スケジュール Trim は、ユーザーが指定した間隔で Trim を自動的に実行します。</translation>
    </message>
    <message id="zel-364">
        <source>Trim is in progress.</source>
        <translation>Trim を実行中です。</translation>
    </message>
    <message id="zel-365">
        <source>Query Supported Models List Error</source>
        <translation>対応モデル一覧の取得エラー</translation>
    </message>
    <message id="zel-366">
        <source>New SSD Zelvane version available. Update now?</source>
        <translation>SSD Zelvane の新しいバージョンがあります。今すぐ更新しますか？</translation>
    </message>
    <message id="zel-367">
        <source>Info</source>
        <translation>情報</translation>
    </message>
</context>
</TS>
