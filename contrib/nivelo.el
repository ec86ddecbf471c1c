;;; nivelo.el --- Re-indent Pascal buffers with NIVELO  -*- lexical-binding: t; -*-

;; Usage:
;;   (add-to-list 'load-path "/path/to/nivelo/contrib")
;;   (require 'nivelo)
;;   M-x nivelo-buffer                re-indent the buffer (undo takes it back)
;;   (add-hook 'pascal-mode-hook #'nivelo-on-save-mode)   and before each save
;;
;; The buffer goes through "nivelo - -" with its file name as --stdin-name,
;; so that the .nivelo settings of its directory apply. The buffer is
;; changed only where the text changes, so point and the marks stay on the
;; same text. When nivelo fails (a mistyped option, a bad .nivelo), the
;; buffer stays as it is and the message is shown.

;;; Code:

(require 'subr-x)

(defgroup nivelo nil
  "Re-indent Pascal source with NIVELO."
  :group 'tools)

(defcustom nivelo-program "nivelo"
  "The nivelo program."
  :type 'string)

(defcustom nivelo-options nil
  "Option words for nivelo, as on its command line, e.g. (\"/KEYWORDS:UC\")."
  :type '(repeat string))

(defun nivelo--coding ()
  "The coding of the buffer's file, with lone line feeds."
  (let ((coding (or buffer-file-coding-system 'utf-8)))
    (when (memq (coding-system-base coding) '(undecided prefer-utf-8))
      (setq coding 'utf-8))
    (coding-system-change-eol-conversion coding 'unix)))

(defun nivelo-buffer ()
  "Re-indent the current buffer with nivelo, keeping point.
Returns non-nil when nivelo ran without a failure."
  (interactive)
  (let* ((output (generate-new-buffer " *nivelo*"))
         (errors (make-temp-file "nivelo"))
         (coding (nivelo--coding))
         (coding-system-for-write coding)
         (coding-system-for-read coding)
         (arguments (append '("-" "-")
                            (when buffer-file-name (list "--stdin-name" buffer-file-name))
                            nivelo-options)))
    (unwind-protect
        (let* ((status (condition-case failure
                           (save-restriction
                             (widen)
                             (apply #'call-process-region (point-min) (point-max) nivelo-program
                                    nil (list output errors) nil arguments))
                         (file-error (error-message-string failure))))
               (said (with-temp-buffer
                       (insert-file-contents errors)
                       (string-trim (replace-regexp-in-string "[ \n]+" " " (buffer-string))))))
          (if (not (eql status 0))
              (progn (message "nivelo failed: %s" (if (string= said "") status said))
                     nil)
            (unless (string= said "") (message "nivelo: %s" said))
            (save-restriction
              (widen)
              (unless (zerop (compare-buffer-substrings nil nil nil output nil nil))
                (replace-buffer-contents output)))
            t))
      (kill-buffer output)
      (delete-file errors))))

(define-minor-mode nivelo-on-save-mode
  "Re-indent the buffer with nivelo before each save."
  :lighter " Nivelo"
  (if nivelo-on-save-mode
      (add-hook 'before-save-hook #'nivelo-buffer nil t)
    (remove-hook 'before-save-hook #'nivelo-buffer t)))

(provide 'nivelo)
;;; nivelo.el ends here
